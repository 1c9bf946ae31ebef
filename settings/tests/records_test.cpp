/*
 * Pins the byte layout of the settings and host-file records and what their decoders do with odd
 * input. Encoded records are checked at literal offsets, because an offset wrong in encoder and
 * decoder alike would still survive a round trip. Other cases feed the decoders texts without a
 * terminator, files cut at every length and directories without a final separator. Everything
 * happens in memory, and the tests share no state.
 */
#include "settings/records.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace settings {
namespace {

TEST(NetSettingsCodec, FieldsAtTheirOffsets) {
  NetSettings s;
  s.network_number = 0x0102;
  s.node_number = 0x0304;
  s.sysop_name = "Net Boss";
  s.network_name = "TestNet";
  s.network_dir = "NET\\";
  s.editor_command = "vi";
  auto b = EncodeNetSettings(s);
  // Numbers are stored low byte first: 0x0102 becomes 02 01. The four bytes differ, so swapped
  // bytes or swapped fields would show.
  EXPECT_EQ(b[0], 0x02);
  EXPECT_EQ(b[1], 0x01);
  EXPECT_EQ(b[2], 0x04);
  EXPECT_EQ(b[3], 0x03);
  // The string is built up to the first zero byte, so these checks also need a terminator after
  // each text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[4])), "Net Boss");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[44])), "TestNet");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[64])), "NET\\");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[144])), "vi");
  NetSettings back = DecodeNetSettings(b);
  EXPECT_EQ(back.node_number, s.node_number);
  EXPECT_EQ(back.network_dir, s.network_dir);
  EXPECT_EQ(back.editor_command, s.editor_command);
}

TEST(NetSettingsCodec, TextsWithoutTerminatorStopAtTheirWidth) {
  // With no zero byte anywhere, a read that went past its field's width would pick up the next
  // field's letters and come out too long.
  std::vector<std::uint8_t> b(kNetSettingsSize, 'A');
  NetSettings s = DecodeNetSettings(b);
  EXPECT_EQ(s.sysop_name.size(), 40u);
  EXPECT_EQ(s.network_name.size(), 20u);
  EXPECT_EQ(s.network_dir, std::string(80, 'A') + "\\") << "80 characters, then the separator";
  EXPECT_EQ(s.editor_command.size(), 86u);
}

TEST(NetSettingsCodec, NetworkDirectoryWithoutItsFinalSeparatorGetsOne) {
  const std::pair<const char*, const char*> cases[] = {
      {"NET", "NET\\"}, {"NET\\", "NET\\"}, {"C:\\WWIV\\NET", "C:\\WWIV\\NET\\"},
      {"net/", "net/"}, {"", ""},           {"C:", "C:"},
  };
  for (const auto& [stored, in_force] : cases) {
    SCOPED_TRACE(stored);
    // The encoder stores the spelling as given, so any difference seen below was made by the
    // decoder.
    auto rec = EncodeNetSettings({1, 42, "Sysop", "Net", stored, "vi"});
    EXPECT_EQ(DecodeNetSettings(rec).network_dir, in_force);
    // CONFIG.DAT's directories are joined to names the same way.
    const HostConfig back = DecodeHostConfig(EncodeHostConfig({stored, stored, "Sysop"}));
    EXPECT_EQ(back.gfiles_dir, in_force);
    EXPECT_EQ(back.data_dir, in_force);
  }
}

TEST(NetSettingsCodec, ShortFilesLeaveZerosInTheRest) {
  auto full = EncodeNetSettings({1, 42, "Sysop", "Net", "NET\\", "vi"});
  for (std::size_t len = 0; len < kNetSettingsSize; ++len) {
    NetSettings s = DecodeNetSettings(std::span(full).first(len));
    // The node number lies in bytes 2 and 3. 42 fits the low byte, so a length of 3 already gives
    // 42, while 2 or less gives 0.
    EXPECT_EQ(s.node_number, len >= 4 ? 42 : (len == 3 ? 42 & 0xFF : 0)) << "length " << len;
    if (len <= 144) {
      EXPECT_EQ(s.editor_command, "") << "length " << len;
    }
  }
}

TEST(MethodPasswordsCodec, SlotsAndReservedBytes) {
  EXPECT_EQ(PasswordSlotForMethod(1), 0);
  EXPECT_EQ(PasswordSlotForMethod(10), 1);
  EXPECT_EQ(PasswordSlotForMethod(257), 2);
  EXPECT_EQ(PasswordSlotForMethod(259), 4);
  EXPECT_EQ(PasswordSlotForMethod(261), 6);
  EXPECT_EQ(PasswordSlotForMethod(511), 7);
  EXPECT_EQ(PasswordSlotForMethod(262), -1);

  std::vector<std::uint8_t> file(kMethodPasswordsSize, 0);
  // 216 is 8 * 27, the start of slot 8. The cast wraps at 256, so byte 256 holds 0 and byte 269
  // holds 13.
  for (std::size_t i = 216; i < 270; ++i) file[i] = static_cast<std::uint8_t>(i);  // reserved
  MethodPasswords p = DecodeMethodPasswords(file);
  SetPassword(p, 1, "abc");
  auto out = EncodeMethodPasswords(p);
  // Slot 1 starts at 27, so "abc" fills 27 to 29 and its terminator is at 30.
  EXPECT_EQ(out[27], 'a');
  EXPECT_EQ(out[29], 'c');
  EXPECT_EQ(out[30], 0);
  for (std::size_t i = 216; i < 270; ++i) EXPECT_EQ(out[i], file[i]) << "reserved byte " << i;

  SetPassword(p, 7, std::string(30, 'x'));
  EXPECT_EQ(PasswordText(p, 7), std::string(25, 'x'));
  // Slot 7 starts at 189. The 30 characters are cut to 25, filling 189 to 213, and the terminator
  // lands on 214.
  EXPECT_EQ(EncodeMethodPasswords(p)[189 + 25], 0);
}

TEST(HostFiles, ConfigAndNetworkRecords) {
  HostConfig c{"C:\\WWIV\\GFILES\\", "C:\\WWIV\\DATA\\", "The Sysop"};
  auto block = EncodeHostConfig(c);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[123])), c.gfiles_dir);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[204])), c.data_dir);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[836])), c.sysop_name);
  // Decodes the shorter block that mailverify reads, so the fields must come out whole from that
  // as well.
  HostConfig back = DecodeHostConfig(std::span(block).first(kMailVerifyConfigSize));
  EXPECT_EQ(back.data_dir, c.data_dir);
  EXPECT_EQ(back.sysop_name, c.sysop_name);

  NetworkRecord r{"TestNet", "NET\\", 7};
  auto rec = EncodeNetworkRecord(r);
  EXPECT_EQ(rec[0], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[1])), "TestNet");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[17])), "NET\\");
  EXPECT_EQ(rec[86], 7);
  EXPECT_EQ(DecodeNetworkRecord(rec).node_number, 7);
}

}  // namespace
}  // namespace settings
