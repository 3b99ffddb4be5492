/* Damage meter: the screen area the X server reports as drawn, for a number of seconds.
 *
 * It listens to the DAMAGE extension's raw rectangles on the root window, which cover every window's
 * drawing, and groups them into frames: rectangles whose server times lie within FRAME_GAP_MS of the
 * previous one belong to the same frame. It prints one line:
 *   frames_per_s pixels_per_frame pixels_per_s rects_per_s
 *
 *   cc -O2 -o damage_meter damage_meter.c -lX11 -lXdamage && DISPLAY=:N ./damage_meter 10
 */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <time.h>

enum { FRAME_GAP_MS = 4 };

static double seconds_now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
  double span = argc > 1 ? atof(argv[1]) : 10.0;
  Display *display = XOpenDisplay(NULL);
  if (!display || span <= 0) return 1;
  int event_base, error_base;
  if (!XDamageQueryExtension(display, &event_base, &error_base)) {
    fprintf(stderr, "the X server has no DAMAGE extension\n");
    return 1;
  }
  XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
  XSync(display, False);
  /* a new damage object first reports the whole root window as drawn: not part of the span */
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
  }

  double area = 0;
  long rects = 0, frames = 0;
  Time last = 0;
  int fd = ConnectionNumber(display);
  double end = seconds_now() + span;
  for (double now = seconds_now(); now < end; now = seconds_now()) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != event_base + XDamageNotify) continue;
      XDamageNotifyEvent *damage = (XDamageNotifyEvent *)&event;
      area += (double)damage->area.width * damage->area.height;
      if (rects == 0 || damage->timestamp - last > FRAME_GAP_MS) frames++;
      last = damage->timestamp;
      rects++;
    }
    /* wait for the next event or the end of the span, whichever comes first */
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    double left = end - now;
    struct timeval wait = { (long)left, (long)((left - (long)left) * 1e6) };
    select(fd + 1, &readable, NULL, NULL, &wait);
  }
  printf("%.2f %.0f %.0f %.2f\n", frames / span, frames ? area / frames : 0.0, area / span, rects / span);
  return 0;
}
