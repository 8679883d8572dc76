// The serial connection over socat's linked pseudo-terminals: the line settings it asks for,
// bytes both ways, XON/XOFF, break, stopping on a silent line, settings changed while
// connected, a port in use, and a device that goes away. A pseudo-terminal keeps the speed,
// the stop bits and the flow control it is given but always reports 8 data bits without
// parity, so data length and parity are checked on the attributes the connection makes.

#include "FarEnd.h"
#include "HangGuard.h"
#include "LineSite.h"
#include "SerialPair.h"
#include "SessionFixture.h"

#include "transport/CPortLock.h"
#include "transport/CSerialPortMap.h"
#include "transport/CSerialTransport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kCom = 5;   // the tests' device is COM5: "Port" 4

// Every byte value, in an order that is not a plain count.
std::string EveryByte(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
    return bytes;
}

struct SerialSite final : LineSite<CSerialTransport> {
    // A COM5 session on the pair's A end with `ints` settings.
    explicit SerialSite(const SerialPair& pair, std::initializer_list<std::pair<int, int32_t>> ints = {})
    {
        CSerialPortMap().Set(kCom, pair.A());
        Settings().SetInt(Setting::HostType, HOST_SERIAL);
        Settings().SetInt(Setting::Port, kCom - 1);
        Settings().SetInt(Setting::Speed, 9600);
        Settings().SetInt(Setting::DataLength, 8);
        for (const auto& [number, value] : ints)
            Settings().SetInt(number, value);
    }
    // The I/O thread calls the site until it has ended: stopped while the whole site lives.
    ~SerialSite() override { Line().Stop(); }

    bool Connect()
    {
        Start();
        // A failed open is over once the site has heard of the end, not when the state says
        // Closed: the I/O thread still calls the site after that.
        return RunUntil([this] { return Line().State() == TransportState::Connected || Ended(); }) &&
               Line().State() == TransportState::Connected;
    }
    termios Attributes()
    {
        termios attributes{};
        EXPECT_TRUE(Line().LineAttributes(attributes));
        return attributes;
    }
    bool Write(std::string_view bytes) { return Line().Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
};

struct AttributeCase {
    const char* name;
    SerialLineSettings line;
    tcflag_t cflagSet;     // must be set in c_cflag
    tcflag_t cflagClear;   // must be clear in c_cflag
    tcflag_t iflagSet;
    tcflag_t iflagClear;
};

TEST(SerialLineSettings, AttributesFollowEverySetting)
{
    const AttributeCase cases[] = {
        {"8N1", {9600, 8, PARITY_NONE, 0, FLOW_NONE}, CS8, PARENB | CSTOPB | CRTSCTS, 0, IXON | IXOFF},
        {"7 bits even", {9600, 7, PARITY_EVEN, 0, FLOW_NONE}, CS7 | PARENB, PARODD | CMSPAR, 0, 0},
        {"6 bits odd", {9600, 6, PARITY_ODD, 0, FLOW_NONE}, CS6 | PARENB | PARODD, CMSPAR, 0, 0},
        {"5 bits", {9600, 5, PARITY_NONE, 0, FLOW_NONE}, CS5, PARENB, 0, 0},
        {"mark", {9600, 8, PARITY_MARK, 0, FLOW_NONE}, CS8 | PARENB | PARODD | CMSPAR, 0, 0, 0},
        {"space", {9600, 8, PARITY_SPACE, 0, FLOW_NONE}, CS8 | PARENB | CMSPAR, PARODD, 0, 0},
        {"one and a half stop bits give two", {9600, 8, PARITY_NONE, 1, FLOW_NONE}, CS8 | CSTOPB, 0, 0, 0},
        {"two stop bits", {9600, 8, PARITY_NONE, 2, FLOW_NONE}, CS8 | CSTOPB, 0, 0, 0},
        {"xon/xoff", {9600, 8, PARITY_NONE, 0, FLOW_XONXOFF}, CS8, CRTSCTS, IXON | IXOFF, 0},
        {"hardware", {9600, 8, PARITY_NONE, 0, FLOW_HARDWARE}, CS8 | CRTSCTS, 0, 0, IXON | IXOFF},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        termios attributes{};
        attributes.c_iflag = IXON | IXOFF | ICRNL;
        attributes.c_cflag = CRTSCTS | CSTOPB | PARENB;
        attributes.c_lflag = ICANON | ECHO;
        std::string error;
        ASSERT_TRUE(MakeLineAttributes(c.line, attributes, error)) << error;
        EXPECT_EQ(attributes.c_cflag & CSIZE, c.cflagSet & CSIZE);
        EXPECT_EQ(attributes.c_cflag & (c.cflagSet & ~CSIZE), c.cflagSet & ~CSIZE);
        EXPECT_EQ(attributes.c_cflag & c.cflagClear, 0u);
        EXPECT_EQ(attributes.c_iflag & c.iflagSet, c.iflagSet);
        EXPECT_EQ(attributes.c_iflag & c.iflagClear, 0u);
        EXPECT_EQ(attributes.c_iflag & ICRNL, 0u) << "the line is raw";
        EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_EQ(attributes.c_cflag & (CREAD | CLOCAL), CREAD | CLOCAL);
        EXPECT_EQ(LineSpeedOf(attributes), 9600);
    }
}

TEST(SerialLineSettings, RefusesWhatNoLineTakes)
{
    const SerialLineSettings refused[] = {
        {12345, 8, 0, 0, 0}, {0, 8, 0, 0, 0}, {9600, 9, 0, 0, 0}, {9600, 4, 0, 0, 0},
        {9600, 8, 5, 0, 0}, {9600, 8, 0, 3, 0}, {9600, 8, 0, 0, 3},
    };
    for (const SerialLineSettings& line : refused) {
        termios attributes{};
        std::string error;
        EXPECT_FALSE(MakeLineAttributes(line, attributes, error)) << line.speed << " " << line.dataLength;
        EXPECT_FALSE(error.empty());
    }
}

TEST(SerialPortMap, MapsComNumbersToDevices)
{
    TempFolder folder;
    CSerialPortMap map(folder / "ports");
    EXPECT_EQ(map.DeviceOf(1), "/dev/ttyS0");
    EXPECT_EQ(map.DeviceOf(12), "/dev/ttyS11");
    ASSERT_TRUE(map.Set(5, "/dev/ttyUSB0"));
    ASSERT_TRUE(map.Set(2, "/dev/serial/by-id/usb-x"));
    EXPECT_EQ(map.DeviceOf(5), "/dev/ttyUSB0");
    EXPECT_EQ(map.NumberOf("/dev/ttyUSB0"), 5);
    EXPECT_EQ(map.NumberOf("/dev/ttyS3"), 4) << "the default mapping";
    EXPECT_EQ(map.NumberOf("/dev/ttyS1"), 0) << "COM2 is mapped elsewhere";
    std::vector<CSerialPortMap::Entry> entries;
    ASSERT_TRUE(map.Entries(entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].number, 2);
    EXPECT_EQ(entries[1].device, "/dev/ttyUSB0");
    bool removed = false;
    ASSERT_TRUE(map.Remove(5, removed));
    EXPECT_TRUE(removed);
    EXPECT_EQ(map.DeviceOf(5), "/dev/ttyS4");
}

TEST(SerialPortMap, ParsesPortNames)
{
    const std::pair<const char*, int> cases[] = {
        {"COM1", 1}, {"com3", 3}, {"Com12", 12}, {"COM", 0}, {"COM0", 0}, {"COMx", 0}, {"COM1x", 0}, {"LPT1", 0},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(CSerialPortMap::ParseName(name), number) << name;
}

TEST(PortLock, WritesThePidAndTakesOverStaleLocks)
{
    SerialPair pair;
    ASSERT_TRUE(pair.Ready());
    const std::string path = CPortLock::LockPath("/run/lock", pair.A());
    // A process that has ended leaves its lock behind.
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    std::ofstream(path) << std::string(10 - std::to_string(dead).size(), ' ') << dead << "\n";
    {
        CPortLock lock;
        pid_t owner = 0;
        ASSERT_EQ(lock.Acquire(pair.A(), owner), CPortLock::Result::Locked);
        std::ifstream file(path);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string expected = std::to_string(getpid());
        expected = std::string(10 - expected.size(), ' ') + expected + "\n";
        EXPECT_EQ(text, expected);
        CPortLock second;
        EXPECT_EQ(second.Acquire(pair.A(), owner), CPortLock::Result::InUse);
        EXPECT_EQ(owner, getpid());
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "released with its owner";
}

TEST(SerialTransport, OpensTheMappedPortWithTheLineSettings)
{
    HangGuard guard("serial open");
    SerialPair pair;
    ASSERT_TRUE(pair.Ready());
    struct Case {
        int speed, stopBits, flow;
        speed_t expectedSpeed;
    };
    const Case cases[] = {
        {300, 0, FLOW_NONE, B300}, {9600, 2, FLOW_XONXOFF, B9600}, {115200, 1, FLOW_HARDWARE, B115200},
        {19200, 0, FLOW_NONE, B19200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        SerialSite site(pair, {{Setting::Speed, c.speed}, {Setting::StopBits, c.stopBits}, {Setting::FlowControl, c.flow}});
        ASSERT_TRUE(site.Connect()) << site.Messages();
        EXPECT_EQ(site.Line().GetName(site.Settings()), "COM5");
        const termios attributes = site.Attributes();
        EXPECT_EQ(cfgetospeed(&attributes), c.expectedSpeed);
        EXPECT_EQ(cfgetispeed(&attributes), c.expectedSpeed);
        EXPECT_EQ((attributes.c_cflag & CSTOPB) != 0, c.stopBits != 0);
        EXPECT_EQ((attributes.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.flow == FLOW_XONXOFF);
        EXPECT_EQ((attributes.c_cflag & CRTSCTS) != 0, c.flow == FLOW_HARDWARE);
        site.Line().Stop();
    }
}

TEST(SerialTransport, CarriesEveryByteBothWays)
{
    HangGuard guard("serial stream");
    SerialPair pair;
    ASSERT_TRUE(pair.Ready());
    SerialSite site(pair);
    ASSERT_TRUE(site.Connect()) << site.Messages();
    FarEnd far(pair.B());
    ASSERT_TRUE(far.IsOpen());
    const std::string stream = EveryByte(5 * 1024 * 1024);
    std::string arrivedFar;
    std::thread reader([&] { arrivedFar = far.Read(stream.size()); });
    std::thread writer([&] { EXPECT_TRUE(far.Write(stream)); });
    EXPECT_TRUE(site.Write(stream));
    EXPECT_TRUE(site.RunUntil([&] { return site.Received().Size() >= stream.size(); }));
    writer.join();
    reader.join();
    EXPECT_TRUE(site.Received().Text() == stream) << "received " << site.Received().Size() << " bytes";
    EXPECT_TRUE(arrivedFar == stream) << "the far end received " << arrivedFar.size() << " bytes";
}

TEST(SerialTransport, HonoursXonXoff)
{
    HangGuard guard("serial xon/xoff");
    SerialPair pair;
    ASSERT_TRUE(pair.Ready());
    SerialSite site(pair, {{Setting::FlowControl, FLOW_XONXOFF}});
    ASSERT_TRUE(site.Connect()) << site.Messages();
    FarEnd far(pair.B());
    ASSERT_TRUE(far.Write("\x13"));
    // The line has taken the XOFF once a byte sent after it arrives.
    ASSERT_TRUE(far.Write("a"));
    ASSERT_TRUE(site.RunUntil([&] { return site.Received().Size() >= 1; }));
    // The write waits for XON.
    std::atomic<bool> written{false};
    std::thread writer([&] { written = site.Write("held"); });
    EXPECT_EQ(far.Read(4, 300ms), "") << "output stops after XOFF";
    ASSERT_TRUE(far.Write("\x11"));
    EXPECT_EQ(far.Read(4), "held");
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(site.Received().Text(), "a") << "XON and XOFF are the line's, not the session's";
}

TEST(SerialTransport, HoldsABreakForHalfASecond)
{
    HangGuard guard("serial break");
    SerialPair pair;
    ASSERT_TRUE(pair.Ready());
    SerialSite site(pair);
    ASSERT_TRUE(site.Connect()) << site.Messages();
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(site.Line().SendBreak());
    EXPECT_GE(Clock::now() - start, 490ms);
}

TEST(SerialTransport, StopEndsASilentLineAtOnce)
{
    HangGuard guard("serial stop");
    SerialPair pair;
    ASSERT_TRUE(pair.Ready());
    SerialSite site(pair);
    ASSERT_TRUE(site.Connect()) << site.Messages();
    const Clock::time_point start = Clock::now();
    site.Line().Stop();
    // The receive step notices the stop within 100 ms; the bound leaves room for a busy machine.
    EXPECT_LT(Clock::now() - start, 1000ms);
    EXPECT_EQ(site.Line().State(), TransportState::Closed);
    EXPECT_EQ(site.Messages(), "");
}

TEST(SerialTransport, TakesNewLineSettingsWhileConnected)
{
    HangGuard guard("serial settings");
    SerialPair pair;
    ASSERT_TRUE(pair.Ready());
    SerialSite site(pair);
    ASSERT_TRUE(site.Connect()) << site.Messages();
    FarEnd far(pair.B());
    CSettings changed;
    changed.CopyFrom(site.Settings());
    changed.SetInt(Setting::Speed, 19200);
    changed.SetInt(Setting::StopBits, 2);
    EXPECT_TRUE(site.Line().ApplySettings(changed));
    const termios attributes = site.Attributes();
    EXPECT_EQ(cfgetospeed(&attributes), static_cast<speed_t>(B19200));
    EXPECT_NE(attributes.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(site.Messages(), "");
    ASSERT_TRUE(far.Write("still here"));
    EXPECT_TRUE(site.RunUntil([&] { return site.Received().Text() == "still here"; })) << "the same connection goes on";

    changed.SetInt(Setting::Port, 0);
    EXPECT_FALSE(site.Line().ApplySettings(changed));
    EXPECT_EQ(site.Messages(), std::string(CTransport::kRestartNeeded) + "\n");
    EXPECT_EQ(site.Line().State(), TransportState::Connected);
}

TEST(SerialTransport, RefusesAPortInUse)
{
    HangGuard guard("serial in use");
    SerialPair pair;
    ASSERT_TRUE(pair.Ready());
    SerialSite first(pair);
    ASSERT_TRUE(first.Connect()) << first.Messages();
    SerialSite second(pair);
    EXPECT_FALSE(second.Connect());
    EXPECT_NE(second.Messages().find(pair.A() + " is in use by another program"), std::string::npos) << second.Messages();
    EXPECT_NE(second.Messages().find(CTransport::kCannotConnect), std::string::npos);
    EXPECT_EQ(first.Line().State(), TransportState::Connected);
}

TEST(SerialTransport, MissingDeviceCannotConnect)
{
    HangGuard guard("serial missing");
    SerialPair pair;
    SerialSite site(pair);
    CSerialPortMap().Set(kCom, pair.A() + "-missing");
    EXPECT_FALSE(site.Connect());
    EXPECT_NE(site.Messages().find("Cannot open"), std::string::npos) << site.Messages();
}

TEST(SerialTransport, EndsWhenTheDeviceGoesAway)
{
    HangGuard guard("serial vanish");
    SerialPair pair;
    ASSERT_TRUE(pair.Ready());
    SerialSite site(pair);
    ASSERT_TRUE(site.Connect()) << site.Messages();
    pair.Vanish();
    EXPECT_TRUE(site.RunUntil([&] { return site.Ended(); }));
    EXPECT_EQ(site.Line().State(), TransportState::Closed);
}

// Through a whole session: typed characters are echoed at once while the line is silent.
TEST(SerialSession, EchoesLocallyAtOnce)
{
    HangGuard guard("serial echo");
    SerialPair pair;
    ASSERT_TRUE(pair.Ready());
    CSerialPortMap().Set(kCom, pair.A());
    SessionFixture session;
    ASSERT_TRUE(session.Open(HOST_SERIAL, {{Setting::Port, kCom - 1}, {Setting::Speed, 9600}, {Setting::DataLength, 8}, {Setting::LocalEcho, 1}}));
    EXPECT_EQ(session.doc.Transport()->GetName(session.doc.Settings()), "COM5");
    ASSERT_TRUE(session.RunUntil([&] { return session.doc.ConnectionState() == TransportState::Connected; }))
        << (session.prompt.Shown().empty() ? "" : session.prompt.Shown().front());
    FarEnd far(pair.B());
    session.Type("hi");
    EXPECT_TRUE(session.RunUntil([&] { return session.Row(0).starts_with("hi"); }));
    EXPECT_EQ(far.Read(2), "hi");
}

} // namespace
