#!/usr/bin/env python3
"""Times the tool from its start to the end of the design it prints after
reading and isolating an application.

The tool runs in step mode on the given settings file; the first prompt
(after reading the design and isolating the scenarios) is answered with
"s", so the design is printed. The flow would then go on through the
allocation states, so the driver reads standard output up to the closing
"</ryvo>" of the print, stops the tool there and prints the elapsed time,
the tool's CPU time and its peak resident memory (from wait4).

    bench/print_design.py build/ryvoflow-fsmsadf settings.opt
"""
import os
import signal
import subprocess
import sys
import time


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: print_design.py TOOL SETTINGS")
    tool, settings = sys.argv[1], sys.argv[2]
    start = time.monotonic()
    p = subprocess.Popen([tool, '--settings', settings, '--step'], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    p.stdin.write(b's\n')
    p.stdin.flush()
    fd = p.stdout.fileno()
    end = b'</ryvo>\n'
    printed = 0
    seen = False
    tail = b''
    while not seen:
        chunk = os.read(fd, 1 << 20)
        if not chunk:
            break
        printed += len(chunk)
        # The next prompt may follow the design in the same chunk.
        seen = end in tail + chunk
        tail = chunk[-len(end):]
    elapsed = time.monotonic() - start
    os.kill(p.pid, signal.SIGKILL)
    _, _, usage = os.wait4(p.pid, 0)
    if not seen:
        sys.exit("the tool ended before it printed a design")
    print("%.2f s elapsed, %.2f s user, %.2f s system, %d MB peak, %d bytes printed" %
          (elapsed, usage.ru_utime, usage.ru_stime, usage.ru_maxrss // 1024, printed))


if __name__ == '__main__':
    main()
