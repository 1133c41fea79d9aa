# Sourced by scripts/test and scripts/demo: the environment the programs and tests run in.
VEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The project's own ODBC driver registrations; nothing under /etc is needed.
if [ -d "$VEL_ROOT/odbc" ]; then
  export ODBCSYSINI="$VEL_ROOT/odbc"
  export ODBCINSTINI=odbcinst.ini
fi
