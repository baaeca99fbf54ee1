#pragma once
// The benchmark families of the binary; main registers them in this order.

namespace bench {

// "codec.build.<trigger>" and "codec.parse.<trigger>" for every sample.
void RegisterCodecBenchmarks();
// "loopback.send.<trigger>": the kernel's own TCP send of each sample's frame on 127.0.0.1.
void RegisterLoopbackSendBenchmarks();
// "rtt": the components' round trip against a plain socket ping-pong of the same bytes.
void RegisterRoundTripBenchmark();

} // namespace bench
