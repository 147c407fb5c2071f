#!/usr/bin/env bash
# Placeholder until the desktop host's release packaging lands.
echo "make release is not available yet" >&2
exit 1
