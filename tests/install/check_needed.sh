#!/usr/bin/env bash
# check_needed.sh READELF LIBRARY: fails unless every shared library that LIBRARY names as needed (readelf -d)
# is one that an Android app may load. Allowed are what Android offers to apps (libc, libm, libdl, liblog,
# libEGL, libGLESv2, libz, libandroid, libjnigraphics; on Linux glibc's own parts, libpthread, librt and the
# loader, stand in for bionic), the C++ runtime (libstdc++, libgcc_s; the NDK links its own statically, so a
# phone's library does not name them), and the four libraries the APK carries, which the NDK build links in
# statically from their sources and which Debian gives as shared ones: FreeType, HarfBuzz, FriBidi (the order of
# text in both directions) and libzip.
# Pango, Cairo, GLib, fontconfig, SDL, libpng, libjpeg or a Java VM are none of these.
set -euo pipefail
readelf=$1 library=$2
allowed='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux-[a-z0-9_-]+\.so\.[0-9]+|libstdc\+\+\.so\.6|libgcc_s\.so\.1|liblog\.so(\.0)?|libEGL\.so(\.1)?|libGLESv2\.so(\.2)?|libz\.so(\.1)?|libandroid\.so|libjnigraphics\.so|libfreetype\.so\.6|libharfbuzz\.so\.0|libfribidi\.so\.0|libzip\.so\.[0-9]+)$'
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
