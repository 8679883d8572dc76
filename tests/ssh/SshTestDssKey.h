#pragma once
// One DSA key (1024/160) for the SSH tests, made once per test program: its "ssh-dss" public
// key blob and signatures over messages, wrapped (string "ssh-dss", string r || s) or bare.

#include "SshTestBytes.h"

#include "ssh/SshWire.h"

#include <cryptopp/dsa.h>
#include <cryptopp/osrng.h>

class SshTestDssKey {
public:
    static const SshTestDssKey& Get()
    {
        static const SshTestDssKey key;
        return key;
    }

    // p, q, g, y in the blob may be replaced, for keys that are not keys.
    Bytes Blob(const CryptoPP::Integer* p = nullptr, const CryptoPP::Integer* q = nullptr,
               const CryptoPP::Integer* y = nullptr) const
    {
        const auto& params = m_public.GetGroupParameters();
        CSshWireWriter blob;
        blob.AppendString(std::string_view("ssh-dss"));
        blob.AppendMpint(p ? *p : params.GetModulus());
        blob.AppendMpint(q ? *q : params.GetSubgroupOrder());
        blob.AppendMpint(params.GetGenerator());
        blob.AppendMpint(y ? *y : m_public.GetPublicElement());
        return {blob.Bytes().begin(), blob.Bytes().end()};
    }

    Bytes Sign(std::span<const uint8_t> message, bool bare = false) const
    {
        CryptoPP::AutoSeededRandomPool random;
        const CryptoPP::DSA::Signer signer(m_private);
        Bytes signature(signer.MaxSignatureLength());
        signature.resize(signer.SignMessage(random, message.data(), message.size(), signature.data()));
        if (bare)
            return signature;
        CSshWireWriter blob;
        blob.AppendString(std::string_view("ssh-dss"));
        blob.AppendString(signature);
        return {blob.Bytes().begin(), blob.Bytes().end()};
    }

private:
    SshTestDssKey()
    {
        CryptoPP::AutoSeededRandomPool random;
        m_private.GenerateRandomWithKeySize(random, 1024);
        m_private.MakePublicKey(m_public);
    }

    CryptoPP::DSA::PrivateKey m_private;
    CryptoPP::DSA::PublicKey m_public;
};
