#!/usr/bin/env bash
# Registers the stand-ins for the outside components in the Wine prefix (none built yet).
set -euo pipefail
exit 0
