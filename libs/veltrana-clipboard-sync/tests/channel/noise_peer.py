"""An independent Noise peer for the channel's interoperability test.

Usage: noise_peer.py ROLE PORT STATIC_PRIVATE_HEX [PSK_HEX]

Connects to 127.0.0.1:PORT, runs Noise XX (XXpsk3 with a PSK) as ROLE
("initiator" or "responder") with 2-byte framed handshake messages, prints
the remote static key in hex, then serves the sync message framing: it reads
messages and answers each with its bytes reversed, until an empty message,
which it answers with an empty message before it exits.
"""

import socket
import struct
import sys

from dissononce.cipher.chachapoly import ChaChaPolyCipher
from dissononce.dh.x25519.x25519 import X25519DH
from dissononce.dh.private import PrivateKey
from dissononce.hash.blake2s import Blake2sHash
from dissononce.processing.handshakepatterns.interactive.XX import XXHandshakePattern
from dissononce.processing.impl.cipherstate import CipherState
from dissononce.processing.impl.handshakestate import HandshakeState
from dissononce.processing.impl.symmetricstate import SymmetricState
from dissononce.processing.modifiers.psk import PSKPatternModifier

MAX_CHUNK = 65519


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        part = sock.recv(n - len(data))
        if not part:
            raise EOFError("stream ended")
        data += part
    return data


def read_frame(sock):
    (length,) = struct.unpack(">H", read_exact(sock, 2))
    return read_exact(sock, length)


def write_frame(sock, data):
    sock.sendall(struct.pack(">H", len(data)) + data)


def read_message(sock, receive):
    header = receive.decrypt_with_ad(b"", read_frame(sock))
    assert len(header) == 4, "bad message header"
    (total,) = struct.unpack(">I", header)
    data = b""
    while len(data) < total:
        chunk = receive.decrypt_with_ad(b"", read_frame(sock))
        assert 0 < len(chunk) <= total - len(data), "bad message chunk"
        data += chunk
    return data


def write_message(sock, send, data):
    write_frame(sock, send.encrypt_with_ad(b"", struct.pack(">I", len(data))))
    for at in range(0, len(data), MAX_CHUNK):
        write_frame(sock, send.encrypt_with_ad(b"", data[at:at + MAX_CHUNK]))


def main():
    role, port, private_hex = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    psk = bytes.fromhex(sys.argv[4]) if len(sys.argv) > 4 else None
    initiator = role == "initiator"
    dh = X25519DH()
    static = dh.generate_keypair(PrivateKey(bytes.fromhex(private_hex)))
    pattern = XXHandshakePattern()
    if psk is not None:
        pattern = PSKPatternModifier(3).modify(pattern)
    hs = HandshakeState(SymmetricState(CipherState(ChaChaPolyCipher()), Blake2sHash()), dh)
    hs.initialize(pattern, initiator, b"", s=static, psks=[psk] if psk is not None else None)

    sock = socket.create_connection(("127.0.0.1", port), timeout=20)
    result = None
    turn_write = initiator
    while result is None:
        if turn_write:
            buf = bytearray()
            result = hs.write_message(b"", buf)
            write_frame(sock, bytes(buf))
        else:
            result = hs.read_message(read_frame(sock), bytearray())
        turn_write = not turn_write
    # dissononce returns (initiator-to-responder, responder-to-initiator).
    send, receive = result if initiator else (result[1], result[0])
    print(hs.rs.data.hex(), flush=True)

    for _ in range(100):
        data = read_message(sock, receive)
        write_message(sock, send, data[::-1])
        if not data:
            break
    sock.close()


if __name__ == "__main__":
    main()
