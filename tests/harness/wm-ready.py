"""Waits until the window manager on $DISPLAY manages windows: it has taken the root's SubstructureRedirect,
answers a request redirected to it (a resize of an unmapped window of ours) and has set _NET_WORKAREA.

_NET_SUPPORTING_WM_CHECK is not enough: openbox sets it before it handles requests, and clients that start
at once (panels, trays) read the work area or have their map request handled only later.
Exits 1 when that does not come within the deadline given as the first argument (seconds, default 30).
With --no-workarea as the second it does not wait for the work area: kwin on Xvfb never sets one."""
import sys
import time

from Xlib import X, display

RESEND = 0.2  # a request that came while the window manager was still starting may go unanswered


def main():
    deadline = time.monotonic() + float(sys.argv[1] if len(sys.argv) > 1 else 30)
    needs_workarea = sys.argv[2:] != ["--no-workarea"]
    d = display.Display()
    root = d.screen().root
    workarea = d.intern_atom("_NET_WORKAREA")
    probe = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent, X.InputOnly, X.CopyFromParent)
    asked, sent = 1, 0.0
    while time.monotonic() < deadline:
        redirected = root.get_attributes().all_event_masks & X.SubstructureRedirectMask
        if redirected and asked > 1 and probe.get_geometry().width == asked and (
                not needs_workarea or root.get_full_property(workarea, X.AnyPropertyType)):
            probe.destroy()
            d.sync()
            return 0
        if redirected and time.monotonic() - sent > RESEND:
            asked += 1
            probe.configure(width=asked)
            d.flush()
            sent = time.monotonic()
        time.sleep(0.02)
    return 1


sys.exit(main())
