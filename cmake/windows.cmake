# Windows build (mingw-w64 cross compiler): Keytrap.dll, Tavrel.exe, the Windows test program
# and the test peers in tools/.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TAVREL_ARCH x86)
  # Debian's /usr/bin/wine starts the 32-bit loader; each architecture names its own.
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
else()
  set(TAVREL_ARCH x64)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()

# --- Keytrap.dll: the global keyboard hook, exported with undecorated stdcall names ---
file(GLOB KEYTRAP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/keytrap/*.cpp)
configure_file(${CMAKE_SOURCE_DIR}/src/app/win/Version.h.in ${CMAKE_BINARY_DIR}/generated/Version.h)
add_library(Keytrap SHARED ${KEYTRAP_SOURCES} ${CMAKE_SOURCE_DIR}/src/keytrap/Keytrap.rc)
set_target_properties(Keytrap PROPERTIES PREFIX "" OUTPUT_NAME Keytrap)
target_include_directories(Keytrap PRIVATE ${CMAKE_BINARY_DIR}/generated ${CMAKE_SOURCE_DIR}/src/app/win)
target_compile_definitions(Keytrap PRIVATE KEYTRAP_BUILD)
target_compile_options(Keytrap PRIVATE ${TAVREL_WARNINGS})
# Loaded into every program on the desktop: no C or C++ runtime, kernel32 and user32 only, no
# exceptions, its own entry point, stripped. A call that needs a runtime fails the link.
if(NOT MSVC)
  target_compile_options(Keytrap PRIVATE -Os -fno-exceptions -fno-rtti -fno-stack-protector -fno-builtin
    -fno-tree-loop-distribute-patterns)
  if(TAVREL_ARCH STREQUAL x86)
    # No exception passes through the library; x64 keeps its unwind tables, which Windows uses.
    target_compile_options(Keytrap PRIVATE -fno-asynchronous-unwind-tables)
    set(KEYTRAP_ENTRY _DllMain@12)
  else()
    set(KEYTRAP_ENTRY DllMain)
  endif()
  target_link_options(Keytrap PRIVATE -nostdlib -Wl,--entry,${KEYTRAP_ENTRY} -Wl,-s)
  target_link_libraries(Keytrap PRIVATE kernel32 user32)
else()
  target_compile_options(Keytrap PRIVATE /GS- /EHs-c-)
  target_link_options(Keytrap PRIVATE /NODEFAULTLIB /ENTRY:DllMain)
  target_link_libraries(Keytrap PRIVATE kernel32 user32)
endif()
if(TAVREL_ARCH STREQUAL x86)
  # The DLL exports SetHook/FreeHook without the @n suffix; the import library maps the
  # decorated names the compiler emits (_SetHook@8) onto them.
  target_link_options(Keytrap PRIVATE -Wl,--kill-at ${CMAKE_SOURCE_DIR}/src/keytrap/Keytrap-x86.def)
  set(KEYTRAP_IMPLIB ${CMAKE_BINARY_DIR}/libKeytrap-import.a)
  add_custom_command(OUTPUT ${KEYTRAP_IMPLIB}
    COMMAND ${CMAKE_DLLTOOL} -k -d ${CMAKE_SOURCE_DIR}/src/keytrap/Keytrap-x86.def -D Keytrap.dll -l ${KEYTRAP_IMPLIB}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/keytrap/Keytrap-x86.def)
  add_custom_target(KeytrapImport DEPENDS ${KEYTRAP_IMPLIB} Keytrap)
  add_library(KeytrapLink INTERFACE)
  add_dependencies(KeytrapLink KeytrapImport)
  target_link_libraries(KeytrapLink INTERFACE ${KEYTRAP_IMPLIB})
else()
  target_link_options(Keytrap PRIVATE ${CMAKE_SOURCE_DIR}/src/keytrap/Keytrap-x64.def)
  add_library(KeytrapLink INTERFACE)
  target_link_libraries(KeytrapLink INTERFACE Keytrap)
endif()

# --- The Win32 shell: each core layer's win/ folder, above that layer ---
tavrel_layer(tavrel_model_win model/win USES tavrel_model)
tavrel_layer(tavrel_sendkeys_win sendkeys/win USES tavrel_sendkeys)
target_link_libraries(tavrel_sendkeys_win PUBLIC user32)
tavrel_layer(tavrel_sim_win sim/win USES tavrel_sim)
tavrel_layer(tavrel_input_win input/win USES tavrel_input)
target_link_libraries(tavrel_input_win PUBLIC user32)
tavrel_layer(tavrel_app_win app/win EXCLUDE WinMain.cpp
  USES tavrel_app tavrel_model_win tavrel_sendkeys_win tavrel_sim_win tavrel_input_win tavrel_keytrap_api KeytrapLink)
target_link_libraries(tavrel_app_win PUBLIC user32 gdi32 comctl32 uxtheme advapi32)
target_compile_definitions(tavrel_app_win PRIVATE TAVREL_DISPLAY_VERSION="${TAVREL_DISPLAY_VERSION}")

# The side-by-side manifests of the simulator library are read from the module that loads it.
set(TAVREL_SIM_ASSEMBLY_RC ${CMAKE_SOURCE_DIR}/src/sim/win/SimConnectAssembly.rc)
add_executable(Tavrel WIN32 ${CMAKE_SOURCE_DIR}/src/app/win/WinMain.cpp ${CMAKE_SOURCE_DIR}/src/app/win/Tavrel.rc
  ${TAVREL_SIM_ASSEMBLY_RC})
target_include_directories(Tavrel PRIVATE ${CMAKE_BINARY_DIR}/generated ${CMAKE_SOURCE_DIR}/src/app/win)
target_compile_options(Tavrel PRIVATE ${TAVREL_WARNINGS})
target_link_libraries(Tavrel PRIVATE tavrel_app_win)
set_property(TARGET Tavrel APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/win/Tavrel.manifest)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${CMAKE_BINARY_DIR}/generated -I${CMAKE_SOURCE_DIR}/src/app/win")

# --- Windows tests, run under Wine ---
add_subdirectory(${TAVREL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
file(GLOB TAVREL_WIN_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*.cpp)
if(TAVREL_WIN_TESTS)
  # tests/support: what the Windows tests share (waiting, processes, windows of their own).
  file(GLOB TAVREL_WIN_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  add_executable(win_tests ${TAVREL_WIN_TESTS} ${TAVREL_WIN_TEST_SUPPORT} ${TAVREL_SIM_ASSEMBLY_RC})
  target_link_libraries(win_tests PRIVATE tavrel_app_win shell32 GTest::gmock GTest::gtest_main)
  target_include_directories(win_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/win ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(win_tests PRIVATE ${TAVREL_WARNINGS})
  # Run through Wine (the emulator above) from the build folder, where the hook library and the
  # test peers are: source scripts/wine-env.sh and pick a prefix first (see the README).
  add_test(NAME win_tests COMMAND win_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
# The hook library's image: no runtime, kernel32 and user32 only.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_FOUND)
  add_test(NAME keytrap_image COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/pe/check_keytrap.py
    ${CMAKE_BINARY_DIR} ${TAVREL_ARCH})
endif()

# --- Test peers and helpers (target window, observers, stand-in simulator) ---
file(GLOB TAVREL_TOOL_DIRS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*/CMakeLists.txt)
foreach(f ${TAVREL_TOOL_DIRS})
  get_filename_component(dir ${f} DIRECTORY)
  add_subdirectory(${dir})
endforeach()
