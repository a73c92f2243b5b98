# Every library the program, the reference receiver and the tests use.
find_package(Qt6 6.4 REQUIRED COMPONENTS
  Core Gui Qml Quick QuickControls2 Network WebSockets Sql Svg Test QuickTest Concurrent DBus)
find_package(nlohmann_json 3 REQUIRED)
find_package(Protobuf REQUIRED)
find_package(X11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GST REQUIRED IMPORTED_TARGET
  gstreamer-1.0 gstreamer-base-1.0 gstreamer-webrtc-1.0 gstreamer-sdp-1.0
  gstreamer-video-1.0 gstreamer-app-1.0 gstreamer-rtp-1.0)
pkg_check_modules(NICE REQUIRED IMPORTED_TARGET nice)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(UNWIND REQUIRED IMPORTED_TARGET libunwind)
find_package(OpenSSL REQUIRED)
# libhyphen has no pkg-config file in Debian.
find_path(HYPHEN_INCLUDE_DIR hyphen.h REQUIRED)
find_library(HYPHEN_LIBRARY hyphen REQUIRED)
