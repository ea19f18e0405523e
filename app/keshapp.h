#pragma once

/// The application: shows the main dialog modally; the program lives as long as it does.
class CKeshApp {
public:
    /// Runs the program's whole life; returns false, as there is no loop of its own to run.
    bool InitInstance();

    /// The program's exit status: 2 after a bad command line, else 0.
    int exitCode = 0;
};

extern CKeshApp theApp;
