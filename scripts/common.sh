# Sourced by the scripts that build: makes a folder of the user's own
# routines (STRLEN_EXTRA_ROUTINES), named as from where the command was
# started, absolute, so that it still names that folder once the script
# works in the project's root; the presets pass it on to CMake.
if [ -n "${STRLEN_EXTRA_ROUTINES:-}" ]; then
  if ! STRLEN_EXTRA_ROUTINES=$(cd "$STRLEN_EXTRA_ROUTINES" 2>/dev/null && pwd); then
    echo "$(basename "$0"): STRLEN_EXTRA_ROUTINES is not a folder" >&2
    exit 2
  fi
  export STRLEN_EXTRA_ROUTINES
fi
project_root=$(cd "$(dirname "$0")/.." && pwd)
