/*
 * Simulates the unit's side of the serial configuration protocol. The constructor reads its
 * options from the whole argument list, loads or creates the EEPROM image and copies it into the
 * working image ram_. receive feeds each incoming byte to the byte state machine, which detects
 * the three-'@' wake-up and reassembles frames. A complete frame goes to frameDone, which checks
 * it, answers DLE ACK or DLE NAK and passes accepted commands to handle; sendReply and sendFrame
 * build the replies and keep the last one for resending. Setters change only ram_ until command 7
 * copies it to eeprom_ and the EEPROM file, and writeState rewrites the state file after each
 * change.
 */
#include "tools/unitsim/ConfigMode.h"

#include "tools/unitsim/UnitFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// Framing control bytes: DLE starts every two-byte control sequence on the line, and a DLE inside
// frame data is sent doubled.
constexpr std::uint8_t Dle = 0x10;
constexpr std::uint8_t Stx = 0x12;
constexpr std::uint8_t Etx = 0x03;
constexpr std::uint8_t Ack = 0x06;
constexpr std::uint8_t Nak = 0x15;

// Image layout as the unit keeps it.
constexpr std::size_t MacAt = 0;
// Offsets into the 409-byte image: MAC at 0..5, target table at 6..389, then the host fields from
// 390, with the target count in the last byte, 408.
constexpr std::size_t TargetsAt = 6;
constexpr std::size_t TargetBytes = 384;
constexpr std::size_t IpModeAt = 390;
constexpr std::size_t HostIpAt = 391;
constexpr std::size_t HostMaskAt = 395;
constexpr std::size_t MulticastAt = 399;
constexpr std::size_t GatewayAt = 403;
constexpr std::size_t MacRefreshAt = 407;
constexpr std::size_t TargetCountAt = 408;

// Payload sizes frameDone insists on. The host record is mode 1 + IP 4 + mask 4 + multicast 4 +
// reserved 4 + gateway 4 + refresh 1 = 22 bytes, and the target table is 384 bytes plus its count
// byte.
constexpr std::size_t HostRecordSize = 22;
constexpr std::size_t TargetTableSize = 385;
constexpr std::size_t MaxPayload = 2048;  // anything longer is line garbage, not a frame

// Matches either "--name=value" or "--name value" at args[i]. In the second form it advances i
// past the value, so the caller's loop skips it. "--cfg-corrupt-first" does not match the name
// "--cfg-corrupt", because the character after the name must be '='.
bool TakeOption(const std::vector<std::string>& args, std::size_t& i, std::string_view name, std::string& value)
{
    const std::string& a = args[i];
    if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
        value = a.substr(name.size() + 1);
        return true;
    }
    if (a == name) {
        if (i + 1 >= args.size())
            throw std::invalid_argument(std::string(name) + " needs a value");
        value = args[++i];
        return true;
    }
    return false;
}

// Accepts only a whole non-negative int. stoi's exceptions and leftover characters both end in the
// same invalid_argument, so "12x" (2 of 3 characters used) and "" are refused alike.
int ToCount(const std::string& text, std::string_view name)
{
    try {
        std::size_t used = 0;
        const int n = std::stoi(text, &used);
        if (used == text.size() && n >= 0)
            return n;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument(std::string(name) + ": not a count: " + text);
}

// Takes a comma list of command codes 0..255. Duplicates collapse in the set, and an empty text
// gives an empty set.
std::set<int> ToCodes(const std::string& text, std::string_view name)
{
    std::set<int> codes;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        const int code = ToCount(part, name);
        if (code > 255)
            throw std::invalid_argument(std::string(name) + ": not a command code: " + part);
        codes.insert(code);
    }
    return codes;
}

// Needs exactly three values, each at most 65535. "12,3" leaves k at 2, and "1,2,3,4" hits k == 3
// on the fourth value; both are refused.
std::array<std::uint16_t, 3> ToTimes(const std::string& text)
{
    std::array<std::uint16_t, 3> times{};
    std::stringstream in(text);
    std::string part;
    std::size_t k = 0;
    while (std::getline(in, part, ',')) {
        const int t = ToCount(part, "--ping-times");
        if (k == times.size() || t > 65535)
            throw std::invalid_argument("--ping-times: MAX,MIN,AVG in milliseconds: " + text);
        times[k++] = static_cast<std::uint16_t>(t);
    }
    if (k != times.size())
        throw std::invalid_argument("--ping-times: MAX,MIN,AVG in milliseconds: " + text);
    return times;
}

// Unlike ToCodes, keeps order and duplicates, since ping picks codes by position. It refuses an
// empty list because ping always indexes into it.
std::vector<int> ToResultCodes(const std::string& text)
{
    std::vector<int> codes;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        const int code = ToCount(part, "--ping-codes");
        if (code > 65535)
            throw std::invalid_argument("--ping-codes: not a result code: " + part);
        codes.push_back(code);
    }
    if (codes.empty())
        throw std::invalid_argument("--ping-codes: no result code");
    return codes;
}

// Writes two lowercase digits per byte, high nibble first: byte 0xA5 gives "a5".
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Separators ':', '-' and space are skipped wherever they stand, so "00-0A-9E-85-12-34" and
// "000A9E851234" give the same six bytes. Every other character must be a hex digit, twelve in
// all.
std::array<std::uint8_t, 6> ToMac(const std::string& text)
{
    std::string hex;
    for (char c : text) {
        if (c == ':' || c == '-' || c == ' ')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("--mac: not a MAC address: " + text);
        hex += c;
    }
    if (hex.size() != 12)
        throw std::invalid_argument("--mac: not a MAC address: " + text);
    std::array<std::uint8_t, 6> mac{};
    for (std::size_t k = 0; k < 6; ++k)
        mac[k] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
    return mac;
}

void Put(std::string& out, std::uint8_t b) { out.push_back(static_cast<char>(b)); }

}  // namespace

// Every argument is tried against each option, and ones that match none are passed over, so the
// shared command line can carry other options. A later occurrence of an option replaces an earlier
// one.
ConfigMode::ConfigMode(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string v;
        if (TakeOption(args, i, "--mac", v))
            mac_ = ToMac(v);
        else if (TakeOption(args, i, "--eeprom", v))
            eepromFile_ = v;
        else if (TakeOption(args, i, "--cfg-state", v))
            stateFile_ = v;
        else if (TakeOption(args, i, "--cfg-version", v))
            version_ = v;
        else if (args[i] == "--cfg-silent")
            silent_ = true;
        else if (TakeOption(args, i, "--cfg-silent-wakeups", v))
            silentWakeUps_ = ToCount(v, "--cfg-silent-wakeups");
        else if (TakeOption(args, i, "--cfg-noack", v))
            noAck_ = ToCodes(v, "--cfg-noack");
        else if (TakeOption(args, i, "--cfg-nak", v))
            nak_ = ToCodes(v, "--cfg-nak");
        else if (TakeOption(args, i, "--cfg-drop-first", v))
            dropFirst_ = ToCount(v, "--cfg-drop-first");
        else if (TakeOption(args, i, "--cfg-corrupt", v))
            corrupt_ = ToCodes(v, "--cfg-corrupt");
        else if (TakeOption(args, i, "--cfg-corrupt-first", v))
            corruptFirst_ = ToCount(v, "--cfg-corrupt-first");
        else if (TakeOption(args, i, "--cfg-flood", v))
            flood_ = ToCount(v, "--cfg-flood");
        else if (TakeOption(args, i, "--ping-codes", v))
            pingCodes_ = ToResultCodes(v);
        else if (TakeOption(args, i, "--ping-times", v))
            pingTimes_ = ToTimes(v);
        else if (args[i] == "--ping-silent")
            pingSilent_ = true;
    }

    // The factory image uses the final MAC, so the options loop must finish first.
    eeprom_ = FactoryImage(mac_);
    if (!eepromFile_.empty()) {
        std::ifstream in(eepromFile_, std::ios::binary);
        // An existing file must be exactly ImageSize bytes. A file that cannot be opened is
        // treated as missing, and the factory image is written to it.
        if (in) {
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.size() != ImageSize)
                throw std::invalid_argument("--eeprom: " + eepromFile_ + " is not a 409-byte EEPROM image");
            std::copy(bytes.begin(), bytes.end(), eeprom_.begin());
            // The MAC is the unit's hardware address, whatever an old image says.
            std::copy(mac_.begin(), mac_.end(), eeprom_.begin() + MacAt);
        } else if (const std::string why = writeEepromFile(eeprom_); !why.empty()) {
            // A unit whose EEPROM cannot hold its factory image does not start.
            throw std::runtime_error(why);
        }
    }
    // The working image starts as a copy of the EEPROM. The state file is written once here so
    // that a watcher sees the starting state before any byte arrives.
    ram_ = eeprom_;
    writeState();
}

// Everything not set here stays zero: the target table, target count, gateway and refresh byte.
// The host IP is the MAC's last four bytes with the top bit of the first of them cleared; the
// default MAC 00:0A:9E:85:12:34 gives 0x1E, 0x85, 0x12, 0x34, that is 30.133.18.52.
ConfigMode::Image ConfigMode::FactoryImage(const std::array<std::uint8_t, 6>& mac)
{
    Image img{};
    std::copy(mac.begin(), mac.end(), img.begin() + MacAt);
    img[IpModeAt] = 2;
    img[HostIpAt] = mac[2] & 0x7F;
    img[HostIpAt + 1] = mac[3];
    img[HostIpAt + 2] = mac[4];
    img[HostIpAt + 3] = mac[5];
    const std::uint8_t mask[] = {255, 255, 255, 0};
    const std::uint8_t group[] = {224, 0, 1, 16};
    std::copy(std::begin(mask), std::end(mask), img.begin() + HostMaskAt);
    std::copy(std::begin(group), std::end(group), img.begin() + MulticastAt);
    return img;
}

std::uint32_t ConfigMode::Crc32(const std::uint8_t* data, std::size_t size)
{
    // The 256-entry table is built once, on the first call, as a static local; each entry is its
    // index shifted through eight reflected steps.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register starts at all ones and is inverted at the end, so an empty input gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The configuration CRC the unit reports: its MAC (the first six bytes) counts as zeros, so the
// CRC belongs to the configuration, not to the unit that holds it.
std::uint32_t ConfigMode::eepromCrc() const
{
    auto image = eeprom_;
    std::fill(image.begin(), image.begin() + 6, 0);
    return Crc32(image.data(), image.size());
}

// Swapping leaves report_ empty, so each line is handed out once.
std::string ConfigMode::takeReport()
{
    std::string r;
    r.swap(report_);
    return r;
}

// Every byte advances the receiver even when the unit is silent; only the answer is thrown away,
// so the counts and the state file still follow the traffic.
std::string ConfigMode::receive(std::string_view bytes)
{
    std::string out;
    for (char c : bytes)
        byte(static_cast<std::uint8_t>(c), out);
    return silent_ ? std::string() : out;
}

// The unit's receiver. Outside frames it watches for "@@@" and for the program's DLE ACK / DLE
// NAK to its own replies. Inside a frame the six header bytes come raw (the program never
// doubles them), payload and checksum come with every 0x10 doubled.
void ConfigMode::byte(std::uint8_t b, std::string& out)
{
    switch (rx_) {
    case Rx::Idle:
        // A DLE or any other byte breaks a run of '@', so only three consecutive ones count.
        if (b == Dle) {
            rx_ = Rx::IdleDle;
            ats_ = 0;
        } else if (b == '@') {
            if (++ats_ == 3) {
                ats_ = 0;
                ++wakeUps_;
                // Every complete wake-up is counted, but only those beyond silentWakeUps_ are
                // answered: with 2, the third wake-up is the first answered. ram_ is reloaded only
                // when the unit enters the mode, so a repeated wake-up keeps unsaved changes.
                if (!silent_ && wakeUps_ > silentWakeUps_) {
                    if (!configMode_)
                        ram_ = eeprom_;
                    configMode_ = true;
                    // The wake-up is answered with a code-0 reply that has no payload.
                    sendReply(0, {}, out);
                }
                writeState();
            }
        } else {
            ats_ = 0;
        }
        return;
    case Rx::IdleDle:
        rx_ = Rx::Idle;
        if (b == Stx) {
            headCount_ = 0;
            body_.clear();
            rx_ = Rx::Header;
        } else if (b == Ack) {
            hasLast_ = false;
        } else if (b == Nak && hasLast_ && resends_ < 2) {
            ++resends_;
            sendFrame(lastCode_, lastPayload_, lastPacketNo_, out);
        }
        return;
    case Rx::Header:
        head_[headCount_++] = b;
        if (headCount_ == 6) {
            // Header bytes 1-2 are the big-endian length, which is the payload size plus 3. A
            // length below 3, or one whose payload would exceed MaxPayload, abandons the frame
            // silently. Example: length 25 means a 22-byte payload, so 24 body bytes are awaited,
            // checksum included.
            const std::size_t length = std::size_t(head_[1]) << 8 | head_[2];
            if (length < 3 || length - 3 > MaxPayload) {
                rx_ = Rx::Idle;
                return;
            }
            bodyWanted_ = length - 3 + 2;
            rx_ = Rx::Body;
        }
        return;
    case Rx::Body:
        // Body bytes are counted after unstuffing. The check after the switch moves to EndDle once
        // bodyWanted_ bytes are in, so DLE ETX must follow the checksum directly.
        if (b == Dle)
            rx_ = Rx::BodyDle;
        else
            body_.push_back(static_cast<char>(b));
        break;
    case Rx::BodyDle:
        if (b == Dle) {
            body_.push_back(static_cast<char>(b));
            rx_ = Rx::Body;
        } else if (b == Stx) {  // a new frame cuts this one off
            headCount_ = 0;
            body_.clear();
            rx_ = Rx::Header;
            return;
        } else {  // the frame ended before its length said: refuse it
            rx_ = Rx::Idle;
            // Only a unit in configuration mode answers the short frame with DLE NAK.
            if (configMode_) {
                noise(out);
                Put(out, Dle);
                Put(out, Nak);
            }
            return;
        }
        break;
    case Rx::EndDle:
        // After the body, only DLE then ETX completes the frame. DLE STX at that point starts a
        // fresh frame, and anything else drops the frame without an answer.
        rx_ = b == Dle ? Rx::EndEtx : Rx::Idle;
        return;
    case Rx::EndEtx:
        if (b == Etx) {
            rx_ = Rx::Idle;
            frameDone(out);
        } else if (b == Stx) {
            headCount_ = 0;
            body_.clear();
            rx_ = Rx::Header;
        } else {
            rx_ = Rx::Idle;
        }
        return;
    }
    if (body_.size() == bodyWanted_)
        rx_ = Rx::EndDle;
}

// Reached only after the full body and DLE ETX, so body_ holds the payload plus two checksum bytes
// and n cannot underflow.
void ConfigMode::frameDone(std::string& out)
{
    ++framesReceived_;
    // Frames outside configuration mode, and the first dropFirst_ frames, are counted but get no
    // answer. The drop count includes frames received before the wake-up.
    if (!configMode_ || framesReceived_ <= dropFirst_) {
        writeState();
        return;
    }
    const std::uint8_t code = head_[5];
    const std::size_t n = body_.size() - 2;
    const std::string payload = body_.substr(0, n);

    // The checksum is the low 16 bits of DLE + STX plus every header and payload byte, compared
    // with the big-endian pair after the payload. Example: header 01 00 03 00 01 05 with no
    // payload sums to 10, and adding 0x22 gives 0x002C.
    std::uint32_t sum = Dle + Stx;
    for (std::uint8_t h : head_)
        sum += h;
    for (char c : payload)
        sum += static_cast<std::uint8_t>(c);
    const std::uint32_t got = std::uint32_t(static_cast<std::uint8_t>(body_[n])) << 8 |
                              static_cast<std::uint8_t>(body_[n + 1]);

    // Codes not listed here must arrive with an empty payload, since wanted stays 0.
    std::size_t wanted = 0;
    switch (code) {
    case 1: wanted = HostRecordSize; break;
    case 3: wanted = TargetTableSize; break;
    case 8: wanted = 7; break;
    case 9: wanted = 1; break;
    default: break;
    }

    // A no-ack code is dropped before any noise goes out, so the line stays quiet.
    if (noAck_.count(code)) {
        writeState();
        return;
    }
    noise(out);
    // Noise precedes the answer, whichever answer it is. A bad sum, a code on the NAK list or a
    // wrong payload size is refused without reaching handle or taken_.
    if ((sum & 0xFFFF) != got || nak_.count(code) || n != wanted) {
        Put(out, Dle);
        Put(out, Nak);
        writeState();
        return;
    }
    // The unit acknowledges a store once its EEPROM holds the image; one it cannot keep is
    // refused as a bad frame is, so the program does not take it as kept.
    if (code == 7 && !storeEeprom()) {
        Put(out, Dle);
        Put(out, Nak);
        writeState();
        return;
    }
    // The ACK goes out before handle runs, so any reply frame from handle follows it in out.
    // taken_ counts only acknowledged frames.
    Put(out, Dle);
    Put(out, Ack);
    ++taken_[code];
    handle(code, payload, out);
    writeState();
}

// Runs only for frames that frameDone accepted, so the payload has the size checked for its code
// and p() stays in range.
void ConfigMode::handle(std::uint8_t code, const std::string& payload, std::string& out)
{
    auto p = [&](std::size_t k) { return static_cast<std::uint8_t>(payload[k]); };
    auto field = [&](std::size_t at, std::size_t size) {
        return std::string(reinterpret_cast<const char*>(ram_.data() + at), size);
    };
    switch (code) {
    case 1:  // host record into the working image; offsets 13..16 are reserved
        ram_[IpModeAt] = p(0);
        // Payload bytes 1-4, 5-8, 9-12 and 17-20 go into the IP, mask, multicast and gateway
        // fields; bytes 13-16 are not read.
        for (std::size_t k = 0; k < 4; ++k) {
            ram_[HostIpAt + k] = p(1 + k);
            ram_[HostMaskAt + k] = p(5 + k);
            ram_[MulticastAt + k] = p(9 + k);
            ram_[GatewayAt + k] = p(17 + k);
        }
        ram_[MacRefreshAt] = p(21);
        break;
    case 2: {
        // Rebuilds the 22-byte record in the layout command 1 takes, with four zero bytes in the
        // reserved place. The values come from the working image, not the EEPROM.
        std::string rec = field(IpModeAt, 1) + field(HostIpAt, 4) + field(HostMaskAt, 4) +
                          field(MulticastAt, 4) + std::string(4, '\0') + field(GatewayAt, 4) +
                          field(MacRefreshAt, 1);
        sendReply(2, rec, out);
        break;
    }
    case 3:
        // Payload bytes 0..383 fill the target table, and byte 384 is the count.
        for (std::size_t k = 0; k < TargetBytes; ++k)
            ram_[TargetsAt + k] = p(k);
        ram_[TargetCountAt] = p(TargetBytes);
        break;
    case 4:
        sendReply(4, field(TargetsAt, TargetBytes) + field(TargetCountAt, 1), out);
        break;
    case 5:
        sendReply(5, version_, out);
        break;
    case 6:  // six MAC bytes and a trailing status byte
        sendReply(6, std::string(reinterpret_cast<const char*>(mac_.data()), 6) + std::string(1, '\0'), out);
        break;
    case 7:  // stored before the acknowledgement (frameDone)
        break;
    case 8:
        ping(payload, out);
        break;
    case 9:  // leaves configuration mode and restarts from what the EEPROM holds
        // The mode byte is kept for the state file. Reloading ram_ drops any change not stored
        // with command 7.
        exitMode_ = p(0);
        configMode_ = false;
        ram_ = eeprom_;
        break;
    case 11:
        // With configMode_ false, frameDone drops further frames until another wake-up.
        configMode_ = false;
        bootLoader_ = true;
        break;
    default:
        break;
    }
}

// The unit pings the target from its Ethernet side and answers with the 18-byte result: the
// request echoed (address, repeat count, time-out), a reserved byte, packets sent and failed,
// maximum, minimum and average response time and the result code, 16-bit values big-endian.
void ConfigMode::ping(const std::string& request, std::string& out)
{
    lastPing_ = request;
    // The result code is taken by position and the last one repeats: with codes 103,0 the first
    // ping reports 103 and every later one 0. pings_ advances even when pingSilent_ suppresses the
    // answer, so a silent ping still uses up a code.
    const int code = pingCodes_[std::min<std::size_t>(std::size_t(pings_), pingCodes_.size() - 1)];
    ++pings_;
    if (pingSilent_)
        return;
    // Request byte 4 is the repeat count. It becomes packets sent, and failed is 0 on success or
    // all of them otherwise.
    const auto sent = static_cast<std::uint8_t>(request[4]);
    std::string reply = request.substr(0, 7);
    Put(reply, 0);
    Put(reply, sent);
    Put(reply, code == 0 ? 0 : sent);
    // Times are sent as given only for result 0, and as zeros otherwise, each big-endian: with the
    // defaults 12,3,7 the bytes are 00 0C 00 03 00 07. The reply totals 7 echoed + 1 reserved + 1
    // sent + 1 failed + 6 + 2 = 18 bytes.
    for (std::uint16_t t : pingTimes_) {
        const std::uint16_t shown = code == 0 ? t : 0;
        Put(reply, static_cast<std::uint8_t>(shown >> 8));
        Put(reply, static_cast<std::uint8_t>(shown));
    }
    Put(reply, static_cast<std::uint8_t>(code >> 8));
    Put(reply, static_cast<std::uint8_t>(code));
    sendReply(8, reply, out);
}

// Every new reply takes the next packet number, starting from 1 and wrapping at 16 bits, and
// becomes the one a DLE NAK resends. Resends keep that number.
void ConfigMode::sendReply(std::uint8_t code, const std::string& payload, std::string& out)
{
    lastCode_ = code;
    lastPayload_ = payload;
    lastPacketNo_ = ++txPacketNo_;
    hasLast_ = true;
    resends_ = 0;
    sendFrame(lastCode_, lastPayload_, lastPacketNo_, out);
}

// One reply frame. The unit doubles every 0x10 after DLE STX, header included, since the
// program's receiver takes every DLE as the start of a two-byte sequence.
void ConfigMode::sendFrame(std::uint8_t code, const std::string& payload, std::uint16_t packetNo, std::string& out)
{
    // The length is the payload size plus 3, the same rule the receiver applies in byte.
    const std::size_t length = payload.size() + 3;
    std::string raw;
    Put(raw, 0x01);
    Put(raw, static_cast<std::uint8_t>(length >> 8));
    Put(raw, static_cast<std::uint8_t>(length));
    Put(raw, static_cast<std::uint8_t>(packetNo >> 8));
    Put(raw, static_cast<std::uint8_t>(packetNo));
    Put(raw, code);
    raw += payload;
    std::uint32_t sum = Dle + Stx;
    for (char c : raw)
        sum += static_cast<std::uint8_t>(c);
    // Corruption adds 0x5A to the sum before it is written, so the frame stays well formed but its
    // checksum is off. repliesSent_ counts resends too, so --cfg-corrupt-first N covers the first
    // N frames of either kind.
    const bool corrupt = corrupt_.count(code) || repliesSent_ < corruptFirst_;
    if (corrupt)
        sum += 0x5A;
    Put(raw, static_cast<std::uint8_t>(sum >> 8));
    Put(raw, static_cast<std::uint8_t>(sum));
    ++repliesSent_;

    noise(out);
    Put(out, Dle);
    Put(out, Stx);
    // Every DLE after DLE STX is doubled, checksum included: packet number 0x0010 goes out as 00
    // 10 10.
    for (char c : raw) {
        if (static_cast<std::uint8_t>(c) == Dle)
            Put(out, Dle);
        out.push_back(c);
    }
    Put(out, Dle);
    Put(out, Etx);
}

// Line noise: never a DLE, so it stays outside any frame.
void ConfigMode::noise(std::string& out)
{
    // The bytes run from 0x20 upward in steps of 7 modulo 0xD0, and '@' is also replaced by 0x55:
    // at k = 64, 0x20 + 448 % 208 gives 0x40, which becomes 0x55.
    for (int k = 0; k < flood_; ++k) {
        std::uint8_t b = static_cast<std::uint8_t>(0x20 + (k * 7) % 0xD0);
        if (b == Dle || b == '@')
            b = 0x55;
        Put(out, b);
    }
}

bool ConfigMode::storeEeprom()
{
    // The file is written first, and eeprom_ changes only after that succeeds, so a failed store
    // leaves the in-memory EEPROM and its CRC as they were.
    if (const std::string why = writeEepromFile(ram_); !why.empty()) {
        report_ += "EEPROM not stored: " + why + "\n";
        return false;
    }
    eeprom_ = ram_;
    ++eepromWrites_;
    char line[40];
    // The reported CRC is the MAC-blind one from eepromCrc, as eight uppercase hex digits.
    std::snprintf(line, sizeof line, "EEPROM CRC %08X\n", static_cast<unsigned>(eepromCrc()));
    report_ += line;
    return true;
}

std::string ConfigMode::writeEepromFile(const Image& image) const
{
    // Without --eeprom, the EEPROM lives only in memory and every store succeeds.
    if (eepromFile_.empty())
        return {};
    return unitsim::ReplaceFile(eepromFile_, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

// The state file is for whoever watches the unit; one that cannot be written is said so on
// standard error, and the last whole one stays.
void ConfigMode::writeState() const
{
    if (stateFile_.empty())
        return;
    // The whole file is rebuilt from the current state each time, and booleans print as 0 or 1.
    std::ostringstream f;
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(eepromCrc()));
    f << "config_mode=" << configMode_ << '\n'
      << "boot_loader=" << bootLoader_ << '\n'
      << "wakeups=" << wakeUps_ << '\n'
      << "frames=" << framesReceived_ << '\n'
      << "replies=" << repliesSent_ << '\n'
      << "eeprom_writes=" << eepromWrites_ << '\n'
      << "eeprom_crc=" << crc << '\n';
    // Only codes acknowledged at least once get a cmdN line.
    for (int code = 0; code < 256; ++code)
        if (taken_[code])
            f << "cmd" << code << '=' << taken_[code] << '\n';
    if (!lastPing_.empty())
        f << "ping_request=" << Hex(lastPing_) << '\n';
    // exit_mode appears only after a command 9, since exitMode_ starts at -1.
    if (exitMode_ >= 0)
        f << "exit_mode=" << exitMode_ << '\n';
    if (const std::string why = unitsim::ReplaceFile(stateFile_, f.str()); !why.empty()) {
        std::fprintf(stderr, "unitsim: %s\n", why.c_str());
        // The failure is remembered for stateFailed, and later calls still try to write.
        stateFailed_ = true;
    }
}
