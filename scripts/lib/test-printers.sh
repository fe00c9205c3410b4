# Creates the print queues the printer tests use. Sourced, not run; needs
# as_root from common.sh and a running CUPS scheduler. Safe to run twice: an
# existing queue is set up again with the same device and model.
#
#   ZelborRaw  raw queue (no driver) sending to socket://127.0.0.1:9109, where
#              the tests run a listener of their own and read the job's bytes.
#   ZelborPdf  queue with a driver (cups-pdf), so jobs are rendered pages.
#   ZelborText       "Generic Text-Only Printer" set up as for a receipt roll
#                    (printer code page Windows-1252, no pagination, no
#                    margins), sending to socket://127.0.0.1:9110.
#   ZelborTextAscii  "Generic Text-Only Printer" with the driver's defaults
#                    (ASCII, 66-line pages, margins, form feeds), sending to
#                    socket://127.0.0.1:9111.
#   ZelborOff     raw queue sending to socket://127.0.0.1:9131, where nobody
#                 listens but a test that lets a waiting job through at last:
#                 a receipt printer that is switched off. Its jobs stay
#                 unfinished (the socket backend keeps trying to connect, and
#                 a failure puts the job back in the queue).
#   ZelborPaused  raw queue sending to socket://127.0.0.1:9132, which the job
#                 watch tests stop (cupsdisable) and set to reject jobs
#                 (cupsreject), and start again when they are done.
#
# The system's default printer is left as it is; tests that need a default set
# PRINTER in their own environment.

TEST_RAW_QUEUE=ZelborRaw
TEST_RAW_DEVICE=socket://127.0.0.1:9109
TEST_PDF_QUEUE=ZelborPdf
TEST_TEXT_QUEUE=ZelborText
TEST_TEXT_DEVICE=socket://127.0.0.1:9110
TEST_TEXT_ASCII_QUEUE=ZelborTextAscii
TEST_TEXT_ASCII_DEVICE=socket://127.0.0.1:9111
TEST_OFF_QUEUE=ZelborOff
TEST_OFF_DEVICE=socket://127.0.0.1:9131
TEST_PAUSED_QUEUE=ZelborPaused
TEST_PAUSED_DEVICE=socket://127.0.0.1:9132

# The PPD of cups-pdf as lpinfo names it (e.g. lsb/usr/cups-pdf/CUPS-PDF_noopt.ppd).
cups_pdf_model() {
  local model
  model="$(lpinfo -m 2>/dev/null | awk '$1 ~ /cups-pdf\/CUPS-PDF_noopt\.ppd$/ {print $1; exit}')"
  [ -n "$model" ] || model="$(lpinfo -m 2>/dev/null | awk 'tolower($1) ~ /cups-pdf.*\.ppd$/ {print $1; exit}')"
  printf '%s' "$model"
}

# The "Generic Text-Only Printer" model of cups-filters as lpinfo names it
# (drv:///cupsfilters.drv/textonly.ppd).
text_only_model() {
  lpinfo -m 2>/dev/null | awk '$1 ~ /textonly\.ppd$/ {print $1; exit}'
}

# Makes the queue accept jobs and print them, whatever state an earlier run left.
enable_test_queue() {
  as_root cupsenable "$1"
  as_root cupsaccept "$1"
}

# A raw queue whose jobs wait, rather than fail, while its printer cannot be
# reached: $1 queue, $2 device.
setup_waiting_queue() {
  if ! as_root lpadmin -p "$1" -E -v "$2" -m raw 2>/dev/null; then
    as_root lpadmin -p "$1" -E -v "$2"
  fi
  as_root lpadmin -p "$1" -o printer-error-policy=retry-job
  enable_test_queue "$1"
}

# The queues of the tests that follow jobs until they have printed.
setup_watch_test_printers() {
  setup_waiting_queue "$TEST_OFF_QUEUE" "$TEST_OFF_DEVICE"
  setup_waiting_queue "$TEST_PAUSED_QUEUE" "$TEST_PAUSED_DEVICE"
}

setup_test_printers() {
  # A raw queue: "-m raw" still works with lpadmin of CUPS 2.4 (with a warning
  # that raw queues are deprecated); without a model the queue is raw as well.
  if ! as_root lpadmin -p "$TEST_RAW_QUEUE" -E -v "$TEST_RAW_DEVICE" -m raw 2>/dev/null; then
    as_root lpadmin -p "$TEST_RAW_QUEUE" -E -v "$TEST_RAW_DEVICE"
  fi
  # A socket device the tests listen on only while they run: never let a failed
  # connection stop the queue for the next test.
  as_root lpadmin -p "$TEST_RAW_QUEUE" -o printer-error-policy=abort-job
  enable_test_queue "$TEST_RAW_QUEUE"

  local model
  model="$(cups_pdf_model)"
  if [ -z "$model" ]; then
    echo "No cups-pdf model found (is printer-driver-cups-pdf installed?)." >&2
    return 1
  fi
  as_root lpadmin -p "$TEST_PDF_QUEUE" -E -v cups-pdf:/ -m "$model"
  as_root lpadmin -p "$TEST_PDF_QUEUE" -o printer-error-policy=abort-job
  enable_test_queue "$TEST_PDF_QUEUE"

  model="$(text_only_model)"
  if [ -z "$model" ]; then
    echo "No Generic Text-Only Printer model found (is cups-filters installed?)." >&2
    return 1
  fi
  # lpadmin warns that printer drivers are deprecated; the queue works.
  as_root lpadmin -p "$TEST_TEXT_QUEUE" -E -v "$TEST_TEXT_DEVICE" -m "$model" 2>/dev/null
  as_root lpadmin -p "$TEST_TEXT_QUEUE" -o printer-error-policy=abort-job \
    -o PrinterEncoding=WINDOWS-1252 -o Pagination=False \
    -o page-left=0 -o page-right=0 -o page-top=0 -o page-bottom=0
  enable_test_queue "$TEST_TEXT_QUEUE"
  as_root lpadmin -p "$TEST_TEXT_ASCII_QUEUE" -E -v "$TEST_TEXT_ASCII_DEVICE" -m "$model" 2>/dev/null
  as_root lpadmin -p "$TEST_TEXT_ASCII_QUEUE" -o printer-error-policy=abort-job
  enable_test_queue "$TEST_TEXT_ASCII_QUEUE"
  setup_watch_test_printers
  echo "Test printers ready: $TEST_RAW_QUEUE, $TEST_PDF_QUEUE, $TEST_TEXT_QUEUE, $TEST_TEXT_ASCII_QUEUE," \
    "$TEST_OFF_QUEUE, $TEST_PAUSED_QUEUE."
}
