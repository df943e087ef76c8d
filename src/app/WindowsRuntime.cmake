# The Windows runtime: one static executable, websaver.scr, with the logic,
# the Win32 platform and this composition root. Windows starts a
# screensaver by its .scr name; the Display control panel lists it by its
# description string.
add_executable(websaver WIN32
  win32/WinMain.cpp
  win32/PasswordChangeMode.cpp
  win32/PreviewMode.cpp
  win32/SettingsDialogMode.cpp
  win32/WebWindowMode.cpp
  win32/websaver.rc)
target_link_libraries(websaver PRIVATE
  websaver_web websaver_startup websaver_display_properties websaver_user_settings websaver_platform_win32)
set_target_properties(websaver PROPERTIES SUFFIX ".scr")
target_link_options(websaver PRIVATE -s)
