#include <gtest/gtest.h>

#include <string>

#include "testsupport.h"
#include "ymessage.h"
#include "ytcllog.h"

TEST(TclLog, CommandsVerbatimOtherTextAsComments) {
  ztest::TempDir dir;
  std::string path = dir.file("d.ddid");
  ASSERT_NE(Ytcllog_init(path.c_str(), 0, 0), nullptr);
  // icrecord: the command, then its newline, then the result.
  Ytcllog_command();
  Ytcllog_message_func("icroute -all", 0, nullptr);
  Ytcllog_message_func("\n", 0, nullptr);
  Ytcllog_message_func("routed 12 nets\nall done\n", 0, nullptr);
  // ickey: mark, then the typed line echoed through the message channel.
  Ytcllog_command();
  Ymessage_print2(0, nullptr, "%s\n", "icexit");
  Ymessage_print(0, nullptr, "partial ");
  Ytcllog_exit();
  Ymessage_print(0, nullptr, "after the log is closed\n");
  Ytcllog_exit();  // a second close does nothing
  EXPECT_EQ(ztest::read_file(path),
            "icroute -all\n"
            "# routed 12 nets\n"
            "# all done\n"
            "icexit\n"
            "# partial \n");
}

TEST(TclLog, AnUnwritableLogIsReportedAndIgnored) {
  EXPECT_EQ(Ytcllog_init("/nonexistent-dir/x.ddid", 0, 0), nullptr);
  Ytcllog_message_func("nothing happens\n", 0, nullptr);
  Ytcllog_exit();
}
