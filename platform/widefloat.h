#pragma once

namespace platform {

#if defined(__SIZEOF_FLOAT128__)
/// A floating type wider than double for the few sums that need it: GCC's 113-bit
/// __float128, in software (MinGW-w64's GCC has it as well).
using WideFloat = __float128;
#else
/// A floating type wider than double where the compiler has one (x87's 64 bits; as narrow
/// as double with MSVC).
using WideFloat = long double;
#endif

} // namespace platform
