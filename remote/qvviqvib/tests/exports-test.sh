#!/usr/bin/env bash
# The export lists of the remote-control stack's shared libraries: each
# argument is LIBRARY=PATTERN, and every symbol the library defines for
# dynamic linking must match the extended regular expression PATTERN (an
# empty pattern: the library exports nothing).  Nothing of the C++ library
# and nothing internal may leave a library.
set -u
status=0
for spec in "$@"; do
    library=${spec%%=*}
    pattern=${spec#*=}
    if ! symbols=$(nm -D --defined-only "$library" | awk '{print $3}'); then
        echo "cannot read $library"
        status=1
        continue
    fi
    if [ -z "$pattern" ]; then
        unexpected=$symbols
    else
        unexpected=$(grep -Ev "^($pattern)\$" <<<"$symbols")
        if [ -z "$symbols" ]; then
            echo "$library exports nothing"
            status=1
        fi
    fi
    if [ -n "$unexpected" ]; then
        echo "$library exports more than it should:"
        sed 's/^/    /' <<<"$unexpected"
        status=1
    fi
done
exit $status
