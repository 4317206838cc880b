#pragma once
// The simulated Hov Ux unit's configuration mode: the unit side of the RS-232 configuration
// protocol at 9600 baud. It answers the "@@@" wake-up, takes framed commands (checking their
// 16-bit sum and answering DLE ACK or DLE NAK), answers the queries with its host record, target
// table, version text and MAC, takes the setters into its working image, stores that image in
// its EEPROM (a file, so it survives a restart of the simulator) and switches to its boot loader
// on command 11.
//
// This is written from the unit's point of view and deliberately shares nothing with the
// program's own frame code: a fault on one side must not hide the same fault on the other.
//
// Options (taken from the whole command line, others ignored; "--opt value" or "--opt=value"):
//   --mac XX:XX:XX:XX:XX:XX     the unit's MAC address (default 00:0A:9E:85:12:34)
//   --eeprom FILE               the EEPROM: 409 bytes; created with factory defaults when missing
//                               (the unit does not start when it cannot be); a store that the
//                               file cannot take is answered DLE NAK
//   --cfg-state FILE            rewritten after every change: mode, counts, EEPROM CRC (key=value)
//   --cfg-version TEXT          the version text answered to command 5
//   --cfg-silent                answers nothing at all (a unit that is off or not connected)
//   --cfg-silent-wakeups N      ignores the first N wake-ups
//   --cfg-noack CODES           frames with these codes (comma list) get no answer and do nothing
//   --cfg-nak CODES             frames with these codes are refused with DLE NAK
//   --cfg-drop-first N          the first N frames received get no answer and do nothing
//   --cfg-corrupt CODES         replies with these codes always carry a wrong checksum
//   --cfg-corrupt-first N       the first N reply frames sent carry a wrong checksum
//   --cfg-flood N               N bytes of line noise go out before every answer
//   --ping-codes CODES          result codes of successive pings (comma list, the last repeats;
//                               default 0): 0 success, 103 no response, others errors
//   --ping-times MAX,MIN,AVG    response times in ms of a successful ping (default 12,3,7)
//   --ping-silent               takes the ping command but never answers it

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class ConfigMode {
public:
    static constexpr std::size_t ImageSize = 409;
    using Image = std::array<std::uint8_t, ImageSize>;

    // Throws std::invalid_argument when one of its own options has an unusable value.
    explicit ConfigMode(const std::vector<std::string>& args);

    // Bytes that arrived on the line; returns the bytes the unit sends back.
    std::string receive(std::string_view bytes);

    bool bootLoaderRequested() const { return bootLoader_; }
    bool inConfigMode() const { return configMode_; }

    const Image& eeprom() const { return eeprom_; }
    const Image& workingImage() const { return ram_; }
    std::array<std::uint8_t, 6> mac() const { return mac_; }
    // CRC-32 (IEEE 802.3 polynomial, as zlib computes it) of the EEPROM image.
    std::uint32_t eepromCrc() const;
    static std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);
    static Image FactoryImage(const std::array<std::uint8_t, 6>& mac);

    int wakeUps() const { return wakeUps_; }
    int framesTaken(std::uint8_t code) const { return taken_[code]; }

    // The state file could not be written at least once.
    bool stateFailed() const { return stateFailed_; }

    // Lines for the simulator's standard output (e.g. "EEPROM CRC 1A2B3C4D"); cleared on reading.
    std::string takeReport();

private:
    enum class Rx { Idle, IdleDle, Header, Body, BodyDle, EndDle, EndEtx };

    void byte(std::uint8_t b, std::string& out);
    void frameDone(std::string& out);
    void handle(std::uint8_t code, const std::string& payload, std::string& out);
    void ping(const std::string& request, std::string& out);
    void sendReply(std::uint8_t code, const std::string& payload, std::string& out);
    void sendFrame(std::uint8_t code, const std::string& payload, std::uint16_t packetNo, std::string& out);
    void noise(std::string& out);
    // Stores the working image; false (and a report line) when the EEPROM file cannot hold it.
    bool storeEeprom();
    // Replaces the EEPROM file whole; an empty string, else what failed and why.
    std::string writeEepromFile(const Image& image) const;
    void writeState() const;

    // Options.
    std::array<std::uint8_t, 6> mac_{0x00, 0x0A, 0x9E, 0x85, 0x12, 0x34};
    std::string eepromFile_;
    std::string stateFile_;
    std::string version_ = "Hov Ux sim 2.07";
    bool silent_ = false;
    int silentWakeUps_ = 0;
    std::set<int> noAck_, nak_, corrupt_;
    int dropFirst_ = 0;
    int corruptFirst_ = 0;
    int flood_ = 0;
    std::vector<int> pingCodes_{0};
    std::array<std::uint16_t, 3> pingTimes_{12, 3, 7};
    bool pingSilent_ = false;

    // Unit state.
    Image eeprom_{};
    Image ram_{};
    bool configMode_ = false;
    bool bootLoader_ = false;
    std::uint16_t txPacketNo_ = 0;
    // The last reply frame, sent again (at most twice) when the program answers DLE NAK.
    bool hasLast_ = false;
    std::uint8_t lastCode_ = 0;
    std::string lastPayload_;
    std::uint16_t lastPacketNo_ = 0;
    int resends_ = 0;
    int wakeUps_ = 0;
    int framesReceived_ = 0;
    int repliesSent_ = 0;
    int eepromWrites_ = 0;
    std::array<int, 256> taken_{};
    int pings_ = 0;
    std::string lastPing_;  // the last ping request as received
    int exitMode_ = -1;     // the mode byte of the last exit command
    std::string report_;
    mutable bool stateFailed_ = false;

    // Receiver.
    Rx rx_ = Rx::Idle;
    int ats_ = 0;
    std::array<std::uint8_t, 6> head_{};
    int headCount_ = 0;
    std::string body_;  // payload then the two checksum bytes, unstuffed
    std::size_t bodyWanted_ = 0;
};
