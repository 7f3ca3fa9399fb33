# Sourced by the scripts that start Qt programs. Qt wants a private runtime directory and warns
# at every start without one of its own (a login shell over ssh has none; su keeps the caller's):
# make one for this run.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -O "$XDG_RUNTIME_DIR" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/kv-runtime.XXXXXX)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
