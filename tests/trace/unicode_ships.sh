# Sourced by the Windows tests: ship files whose names Windows' ANSI code page cannot spell
# (CJK) or spells differently from UTF-8 (ü), written in the current folder.
#   unicode_ships: the names (UTF-8), each a different ship; unicode_missing: a name no file has.
unicode_ships=("schiff-ü.json" "船の設定-舵.json")
unicode_missing="fehlt-ü-船.json"
write_unicode_ships() {
  printf '{"format":"trevalo-ship","version":1,"figures":{"maxspeed":40000,"mass":0.2,"agility":0.1,"delta":0.05}}\n' \
    >"${unicode_ships[0]}"
  printf '{"format":"trevalo-ship","version":1,"figures":{"baseorbit":-7000,"mass":0.8,"agility":2.5}}\n' \
    >"${unicode_ships[1]}"
}
