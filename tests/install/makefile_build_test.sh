#!/usr/bin/env bash
# The plain CMake build, as distribution packaging runs it: the default
# generator (Unix Makefiles) in a fresh folder. Configures the project and
# builds the generated protocol code, the step that needs folders of its own.
set -euo pipefail
source_dir=$1
build_dir=$(mktemp -d)
trap 'rm -rf "$build_dir"' EXIT
cmake -S "$source_dir" -B "$build_dir" -G "Unix Makefiles" -DQUORVEL_BUILD_TESTS=OFF \
  -DQUORVEL_BUILD_BENCH=OFF >"$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir" --target quorvel_proto --parallel 2
test -f "$build_dir/src/proto/media/touchback/touch_input.pb.h"
echo "Unix Makefiles build of quorvel_proto: ok"
