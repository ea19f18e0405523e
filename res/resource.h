// SPDX-License-Identifier: MIT
#pragma once

// Numeric ids of the dialogs, controls, string, menu command and icon. Code reaches a
// control only through its id.

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_KESH_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;
constexpr unsigned IDM_ABOUTBOX = 0x0010;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_START = 1000;
constexpr int IDC_MAXSPEED = 1001;
constexpr int IDC_BASEORBIT = 1002;
constexpr int IDC_MASS = 1003;
constexpr int IDC_AGILITY = 1004;
constexpr int IDC_CLEAR_EACH_FRAME = 1008;
constexpr int IDC_SPEED = 1009;
constexpr int IDC_DISTANCE = 1010;
constexpr int IDC_TIMEFACTOR = 1011;
constexpr int IDC_DELTA = 1013;
constexpr int IDC_FRAMES_SKIPPED = 1017;
constexpr int IDC_REFRESH = 1018;
constexpr int IDC_GRAPH = 900;
