#!/usr/bin/env bash
# check_needed.sh READELF LIBRARY: fails unless every shared library that LIBRARY names as needed (readelf -d)
# is one that an Android app may load: its own APK carries none of them besides this one, so each must be a
# part of the system. Allowed are glibc's own parts on Linux (libc, libm, libdl, libpthread, librt, the
# loader: bionic's on a phone), the C++ runtime (libstdc++, libgcc_s; the NDK links its own statically, so a
# phone's library does not name them), and what Android offers to apps: liblog, libEGL, libGLESv2, libz,
# libandroid, libjnigraphics.
set -euo pipefail
readelf=$1 library=$2
allowed='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux-[a-z0-9_-]+\.so\.[0-9]+|libstdc\+\+\.so\.6|libgcc_s\.so\.1|liblog\.so(\.0)?|libEGL\.so(\.1)?|libGLESv2\.so(\.2)?|libz\.so(\.1)?|libandroid\.so|libjnigraphics\.so)$'
needed=$("$readelf" -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
  echo "check_needed: $library names no needed library (is it a shared library?)" >&2
  exit 1
fi
outside=$(grep -Ev "$allowed" <<<"$needed" || true)
if [ -n "$outside" ]; then
  echo "check_needed: $library needs libraries that a phone does not have:" >&2
  sed 's/^/  /' <<<"$outside" >&2
  exit 1
fi
echo "check_needed: $library needs only:" $needed
