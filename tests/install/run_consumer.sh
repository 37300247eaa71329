#!/usr/bin/env bash
# run_consumer.sh BUILD_DIR WORK_DIR CONSUMER_SOURCE: installs BUILD_DIR into WORK_DIR/prefix, builds the
# consumer against it and runs it.
set -euo pipefail
build=$1 work=$2 source=$3
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/prefix" \
      ${JAVA_HOME:+-DJAVA_HOME=$JAVA_HOME} > /dev/null
cmake --build "$work/build" > /dev/null
"$work/build/consumer"
