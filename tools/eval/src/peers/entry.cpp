// The one name a peer's module offers: the child that types into this peer
// looks it up once it has loaded the module (see peer_module_entry).
#include "typist.hpp"

extern "C" __attribute__((visibility("default"))) veltrana::tools::eval::MakeTypist veltrana_eval_peer_typist() {
    return &veltrana::tools::eval::VELTRANA_EVAL_PEER_MAKER;
}
