#include "ssh/CSshPlainPacketCipher.h"

#include "ssh/SshWire.h"

uint32_t CSshPlainPacketCipher::OpenLead(uint32_t, std::span<uint8_t> lead)
{
    return *CSshWireReader(lead).ReadUint32();
}
