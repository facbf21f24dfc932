#!/usr/bin/env bash
# Root ignores file permissions, so the tests of read-only files and directories skip themselves
# when run as root. This runs the whole unit test binary once more as an ordinary user.
set -u
tests=$1
if [ "$(id -u)" != 0 ]; then
    echo "not root: the permission tests ran with the others"
    exit 0
fi
user=nobody
group=$(id -gn "$user" 2>/dev/null) || { echo "no user $user: skipped"; exit 0; }
command -v setpriv >/dev/null || { echo "no setpriv: skipped"; exit 0; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$tests" "$dir/vorla_tests"
# The help file the build puts beside its programs goes along.
cp "$(dirname "$tests")/vorla.hlp" "$dir/" 2>/dev/null && chmod 644 "$dir/vorla.hlp"
chmod 755 "$dir" "$dir/vorla_tests"
cd "$dir" && setpriv --reuid="$user" --regid="$group" --clear-groups --inh-caps=-all \
    env HOME="$dir" "$dir/vorla_tests" --gtest_brief=1
