#!/bin/sh
# As root, run the command without the capabilities that bypass file
# permissions, so that a test's unreadable folders really are unreadable.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
    exec setpriv --inh-caps=-dac_override,-dac_read_search \
        --bounding-set=-dac_override,-dac_read_search -- "$@"
fi
exec "$@"
