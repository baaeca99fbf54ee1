#pragma once
// Keeps a test program on this machine: from the call on, every connect and every datagram sent
// to an address outside 127.0.0.0/8 (or ::1) ends the program with a message naming it. A
// multicast group may be sent to only from a socket whose datagrams stay here (time to live 0,
// loopback on).

void KeepTrafficOnThisHost();
