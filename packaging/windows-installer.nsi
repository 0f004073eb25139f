; The Windows installer of 澜舟, made by scripts/windows.sh with Debian's makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=3.2 -DVERSION4=3.2.0.0 -DGENERATED=… -DOUTFILE=… -DICON=…
;            -DSIZE_KB=… windows-installer.nsi
; GENERATED holds files.nsh and unfiles.nsh (one File or Delete line for each file of the
; unpacked zip, made by the script) and lanzhou.installed.
;
; It installs for the user who runs it, without administrator rights, in
; %LOCALAPPDATA%\Programs\lanzhou: a Start-menu entry, a desktop one if chosen, and an entry in
; the system's list of installed programs whose uninstaller removes the program's own files and
; leaves the user's data (the database in %APPDATA%\lanzhou, see lanzhou.installed).

Unicode true
; Debian's Wine runs 64-bit programs only, and the program is one: the 64-bit stubs.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\lanzhou"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "澜舟"
Caption "澜舟 ${VERSION} 安装程序"
UninstallCaption "卸载澜舟"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\lanzhou"
InstallDirRegKey HKCU "${KEY}" "InstallLocation"
BrandingText "澜舟 ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=2052 "ProductName" "澜舟"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileDescription" "澜舟 ${VERSION} 安装程序"
VIAddVersionKey /LANG=2052 "CompanyName" "澜舟"
VIAddVersionKey /LANG=2052 "LegalCopyright" "版权所有，保留一切权利。随附软件的许可证见 licenses\说明.txt。"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\lanzhou.exe"
!define MUI_FINISHPAGE_RUN_TEXT "现在启动澜舟"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; A running copy keeps lanzhou.exe open, and Windows refuses to replace or remove it: the
; user is asked to end it first, and without an answer (a silent run) nothing is changed.
!macro RefuseWhileRunning UN
Function ${UN}RefuseWhileRunning
  retry:
  ${If} ${FileExists} "$INSTDIR\lanzhou.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\lanzhou.exe" a
    ${If} ${Errors}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "澜舟正在运行。请右键单击任务栏通知区域中澜舟的图标，选“关闭软件”，然后点“重试”。" \
        /SD IDCANCEL IDRETRY retry
      Abort "澜舟正在运行，没有做任何修改。"
    ${EndIf}
    FileClose $0
  ${EndIf}
FunctionEnd
!macroend
!insertmacro RefuseWhileRunning ""
!insertmacro RefuseWhileRunning "un."

Section "澜舟" SecProgram
  SectionIn RO
  Call RefuseWhileRunning
  ; An earlier version's uninstaller removes its own files first (its list is its own), and
  ; keeps the choice of starting at login.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    ExecWait '"$INSTDIR\uninstall.exe" /S /UPGRADE _?=$INSTDIR'
    Delete "$INSTDIR\uninstall.exe"
  ${EndIf}
  SetOutPath "$INSTDIR"
  !include "${GENERATED}\files.nsh"
  SetOutPath "$INSTDIR"
  File "${GENERATED}\lanzhou.installed"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\澜舟.lnk" "$INSTDIR\lanzhou.exe"

  WriteRegStr HKCU "${KEY}" "DisplayName" "澜舟"
  WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${KEY}" "Publisher" "澜舟"
  WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\lanzhou.exe,0"
  WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKCU "${KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
SectionEnd

Section /o "在桌面上建立快捷方式" SecDesktop
  CreateShortcut "$DESKTOP\澜舟.lnk" "$INSTDIR\lanzhou.exe"
SectionEnd

Function .onInit
  ; An update keeps the desktop entry of the copy it replaces.
  ${If} ${FileExists} "$DESKTOP\澜舟.lnk"
    SectionSetFlags ${SecDesktop} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.RefuseWhileRunning
  !include "${GENERATED}\unfiles.nsh"
  Delete "$INSTDIR\lanzhou.installed"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder goes: a file the user put there stays, with its folder.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\澜舟.lnk"
  Delete "$DESKTOP\澜舟.lnk"
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/UPGRADE" $1
  ${If} ${Errors}
    ; Starting at login, when it starts this copy: it would start nothing once it is gone.
    ReadRegStr $1 HKCU "${RUN_KEY}" "lanzhou"
    ${If} $1 == '"$INSTDIR\lanzhou.exe"'
      DeleteRegValue HKCU "${RUN_KEY}" "lanzhou"
    ${EndIf}
    DeleteRegKey HKCU "${KEY}"
  ${EndIf}
SectionEnd
