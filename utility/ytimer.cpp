// Time texts and millisecond timers.
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "ysystem.h"

namespace {

// ctime's text without its newline: "Wed Jun 30 21:49:08 1993".
void ctime_text(long seconds, char *out, size_t size) {
  time_t t = seconds;
  char buf[64];
  // ctime_r answers null when the year does not fit its text form; the result is then an empty
  // string.
  if (!ctime_r(&t, buf)) {
    out[0] = '\0';
    return;
  }
  buf[strcspn(buf, "\n")] = '\0';
  snprintf(out, size, "%s", buf);
}

}  // namespace

const char *YcurTime(long *seconds) {
  // One buffer serves each call, so the next call overwrites the text returned before.
  static char text[64];
  long now = time(nullptr);
  if (seconds) *seconds = now;
  ctime_text(now, text, sizeof text);
  return text;
}

const char *Ytime_human_date(long time, int full) {
  static char text[64];
  if (time == 0) return "never";
  char c[64];
  ctime_text(time, c, sizeof c);
  // The offsets below need ctime's fixed layout, so a text under 24 characters, such as the empty
  // one after a failure, is returned as it is; strrchr would find no space in it.
  if (full || strlen(c) < 24) {
    snprintf(text, sizeof text, "%s", c);
    return text;
  }
  // "Wed Jun  3 21:49:08 1993" -> " 3-Jun-1993"; the year is the text's last word.
  const char *year = strrchr(c, ' ') + 1;
  snprintf(text, sizeof text, "%.2s-%.3s-%s", c + 8, c + 4, year);
  return text;
}

int Ytime_info(long time, YTIMEINFO *info) {
  if (!info) return 1;
  time_t t = time;
  struct tm tm;
  // On failure the answer is 1 and info stays untouched.
  if (!localtime_r(&t, &tm)) return 1;
  info->year = tm.tm_year + 1900;
  info->month = tm.tm_mon + 1;
  info->day = tm.tm_mday;
  info->hour = tm.tm_hour;
  info->minute = tm.tm_min;
  info->second = tm.tm_sec;
  return 0;
}

void Ytimer_start(YTIMER *timer) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  timer->sec = tv.tv_sec;
  timer->msec = tv.tv_usec / 1000;
}

long Ytimer_elapsed(const YTIMER *timer) {
  // Zero seconds marks a timer that was not started.
  if (!timer || timer->sec == 0) return 0;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // The millisecond part may be negative: from 10 s 900 ms to 12 s 100 ms is 2000 + 100 - 900 =
  // 1200. This is wall-clock time, so setting the clock back can make the result negative.
  return (tv.tv_sec - timer->sec) * 1000 + tv.tv_usec / 1000 - timer->msec;
}
