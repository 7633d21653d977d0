; The Windows installer: Corvane and corvane-cli for every user of the machine, under
; Program Files, with a Start menu entry and an uninstaller. Built by CMake (target
; "installer"), which defines VERSION (x.y.z), VERSION4 (x.y.z.0, as version resources
; need it), PROGRAMS (the folder of the two .exe files), ICON (Corvane's .ico) and
; OUTFILE, and reads this file as UTF-8.
; A 64-bit installer for 64-bit programs: it runs where they run, and it reads and
; writes the 64-bit registry and Program Files.
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane"
!define PUBLISHER "Corvane project"
; The window program's single-instance guard (src/app/main.cpp): a mutex named
; "Global\" + this name + "-" + the user's name, which lives while a Corvane window is open.
!define INSTANCE_GUARD "tenvoshop_csv"

Name "Corvane ${VERSION}"
BrandingText "Corvane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Corvane"
; Installing again goes where the last install went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A program that cannot be written over stops the install (Retry or Cancel; a silent
; install ends with status 2) instead of leaving the old program in place.
AllowSkipFiles off

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

LangString CorvaneRunning ${LANG_JAPANESE} "Corvane が実行中です。$\r$\n$\r$\nCorvane を終了してから [再試行] を押してください。"
LangString CorvaneRunning ${LANG_ENGLISH} "Corvane is running.$\r$\n$\r$\nClose Corvane, then choose Retry."
LangString ProgramsInUse ${LANG_JAPANESE} "Corvane のプログラムが使用中のため削除できません。Corvane を終了してから、もう一度アンインストールしてください。"
LangString ProgramsInUse ${LANG_ENGLISH} "Corvane's programs are in use and cannot be removed. Close Corvane, then uninstall again."

; The version information of setup.exe, in both of its languages.
VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
!macro VERSION_KEYS LANGUAGE DESCRIPTION
  VIAddVersionKey /LANG=${LANGUAGE} "ProductName" "Corvane"
  VIAddVersionKey /LANG=${LANGUAGE} "ProductVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANGUAGE} "FileVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANGUAGE} "FileDescription" "${DESCRIPTION}"
  VIAddVersionKey /LANG=${LANGUAGE} "CompanyName" "${PUBLISHER}"
  VIAddVersionKey /LANG=${LANGUAGE} "LegalCopyright" "Copyright (C) ${PUBLISHER}"
!macroend
!insertmacro VERSION_KEYS ${LANG_JAPANESE} "Corvane ${VERSION} セットアップ"
!insertmacro VERSION_KEYS ${LANG_ENGLISH} "Corvane ${VERSION} Setup"

; Sets $0 to 1 when FILE exists and cannot be opened for writing: a running program
; cannot, whoever started it (a window of another user, a corvane-cli.exe run from a
; script), and neither can a file that another program holds. Uses $2.
!macro PROGRAM_HELD FILE
  ${If} $0 = 0
  ${AndIf} ${FileExists} "${FILE}"
    ; GENERIC_WRITE, sharing reading, writing and deleting; OPEN_EXISTING
    System::Call 'kernel32::CreateFileW(w "${FILE}", i 0x40000000, i 7, p 0, i 3, i 0, p 0) p .r2'
    ${If} $2 P= -1
      StrCpy $0 1
    ${Else}
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
  ${EndIf}
!macroend

; Whether Corvane runs, for the installer and the uninstaller alike: $0 is 1 when the
; guard of a Corvane window the user has open exists, wherever its program lies, or when
; a program in $INSTDIR is held; else 0.
!macro CORVANE_RUNNING_FUNCTIONS UN
Function ${UN}CorvaneRunning
  Push $1
  Push $2
  StrCpy $0 0
  System::Call 'advapi32::GetUserNameW(w .r1, *i ${NSIS_MAX_STRLEN}) i .r2'
  ${If} $2 <> 0
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Global\${INSTANCE_GUARD}-$1") p .r2'
    ${If} $2 P<> 0
      System::Call 'kernel32::CloseHandle(p r2)'
      StrCpy $0 1
    ${EndIf}
  ${EndIf}
  !insertmacro PROGRAM_HELD "$INSTDIR\corvane.exe"
  !insertmacro PROGRAM_HELD "$INSTDIR\corvane-cli.exe"
  Pop $2
  Pop $1
FunctionEnd

; Goes on once Corvane is closed. While it runs, asks the user to close it (Retry or
; Cancel); a silent run, which cannot ask, ends at once with status 2 and changes
; nothing, as does Cancel with status 1.
Function ${UN}WaitForCorvaneClosed
  Push $0
  ${Do}
    Call ${UN}CorvaneRunning
    ${IfThen} $0 = 0 ${|} ${Break} ${|}
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(CorvaneRunning)" IDRETRY retry
    SetErrorLevel 1
    Quit
    retry:
  ${Loop}
  Pop $0
FunctionEnd
!macroend
!insertmacro CORVANE_RUNNING_FUNCTIONS ""
!insertmacro CORVANE_RUNNING_FUNCTIONS "un."

Function .onInit
  SetShellVarContext all
  Call WaitForCorvaneClosed
FunctionEnd

Function un.onInit
  SetShellVarContext all
  Call un.WaitForCorvaneClosed
FunctionEnd

; Adds the size of FILE in bytes to $1.
!macro ADD_FILE_SIZE FILE
  FileOpen $2 "${FILE}" r
  FileSeek $2 0 END $3
  FileClose $2
  IntOp $1 $1 + $3
!macroend

Section "Corvane"
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\corvane.exe"
  File "${PROGRAMS}\corvane-cli.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Corvane"
  CreateShortcut "$SMPROGRAMS\Corvane\Corvane.lnk" "$INSTDIR\corvane.exe"

  ; What the installed files take, in KB, rounded up, for Windows' list of programs.
  StrCpy $1 0
  !insertmacro ADD_FILE_SIZE "$INSTDIR\corvane.exe"
  !insertmacro ADD_FILE_SIZE "$INSTDIR\corvane-cli.exe"
  !insertmacro ADD_FILE_SIZE "$INSTDIR\uninstall.exe"
  IntOp $1 $1 + 1023
  IntOp $1 $1 / 1024

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Corvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvane.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; What the installer put there goes; the user's own files (a qmr.ini kept beside the
; programs, the CSV files) stay, and so does the folder that holds them. The programs go
; first: should one of them still be running, the uninstaller, the Start menu entry and
; the uninstall key stay, so that the user can uninstall again once it is closed.
Section "Uninstall"
  Call un.WaitForCorvaneClosed
  Delete "$INSTDIR\corvane.exe"
  Delete "$INSTDIR\corvane-cli.exe"
  ${If} ${FileExists} "$INSTDIR\corvane.exe"
  ${OrIf} ${FileExists} "$INSTDIR\corvane-cli.exe"
    SetErrorLevel 2
    Abort "$(ProgramsInUse)"
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Corvane\Corvane.lnk"
  RMDir "$SMPROGRAMS\Corvane"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
