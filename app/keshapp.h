#pragma once

/// The application: shows the main dialog modally; the program lives as long as it does.
class CKeshApp {
public:
    /// Runs the program's whole life; returns false, as there is no loop of its own to run.
    bool InitInstance();
};

extern CKeshApp theApp;
