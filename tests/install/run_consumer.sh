#!/usr/bin/env bash
# run_consumer.sh BUILD_DIR WORK_DIR CONSUMER_SOURCE [TOOLCHAIN_FILE [EMULATOR...]]: installs BUILD_DIR into
# WORK_DIR/prefix, builds the consumer against it and runs it. A cross build passes its toolchain file, with
# which the consumer is built for the same target, and the emulator that runs the consumer.
set -euo pipefail
build=$1 work=$2 source=$3 toolchain=${4:-}
emulator=("${@:5}")
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/prefix" \
      ${toolchain:+-DCMAKE_TOOLCHAIN_FILE=$toolchain} ${JAVA_HOME:+-DJAVA_HOME=$JAVA_HOME} > /dev/null
cmake --build "$work/build" > /dev/null
"${emulator[@]}" "$work/build/consumer"
