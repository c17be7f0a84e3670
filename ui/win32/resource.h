#pragma once

// Identifiers of the two dialog templates of varnolt.rc, their controls and the hint strings (a control's
// hint is the string with the control's own identifier), and of the map window's menu.
#define IDD_MAIN 100
#define IDD_ABOUT 101
#define IDR_MAP_MENU 102

#define IDC_Panel1 1000
#define IDC_LabelSelectFile 1001
#define IDC_LabelConverting 1002
#define IDC_Label1 1003
#define IDC_EditInputFile 1004
#define IDC_ButtonInputFile 1005
#define IDC_Label4 1006
#define IDC_EditOutputFile 1007
#define IDC_ButtonOutputFile 1008
#define IDC_CheckBoxBounds 1009
#define IDC_CheckBoxIgnore999 1010
#define IDC_ButtonConvert 1011
#define IDC_GroupBox1 1012
#define IDC_LabelEast 1013
#define IDC_EditNorth 1014
#define IDC_LabelNorth 1015
#define IDC_EditEast 1016
#define IDC_LabelWest 1017
#define IDC_EditSouth 1018
#define IDC_LabelSouth 1019
#define IDC_Editwest 1020
#define IDC_BtnBoundsReset 1021
#define IDC_ButtonAbout 1022
#define IDC_ButtonExit 1023
#define IDC_Label5 1024
#define IDC_ProgressBarConvert 1025
#define IDC_Label2 1026
#define IDC_ButtonMap 1027
// The arrow buttons of the four bound fields, each right after its field.
#define IDC_ArrowsNorth 1030
#define IDC_ArrowsSouth 1031
#define IDC_ArrowsEast 1032
#define IDC_Arrowswest 1033

#define IDC_AboutPanel1 1100
#define IDC_ProductName 1101
#define IDC_Version 1102
#define IDC_Copyright 1103
#define IDC_Comments 1104
#define IDC_AboutLabel1 1105
// OKButton is IDOK, so that Enter presses it.

// The map window (map_window.h): its menu's commands and its status bar.
#define IDM_MapSaveImage 1200
#define IDM_MapClose 1201
#define IDC_MapStatus 1202

// Where the busy label goes when a run starts: left 15, top 10 pixels of the banner, in dialog units.
#define BUSY_LABEL_LEFT_DLU 10
#define BUSY_LABEL_TOP_DLU 6
