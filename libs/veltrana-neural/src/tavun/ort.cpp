/*
 * Loads ONNX Runtime from a given path, reads the needed functions out of its table by position
 * and creates one environment for the process. environment runs open_environment once and keeps
 * its Outcome, which holds the function table, the environment and the failure text together.
 * take_error turns the runtime's status objects into strings, here and for callers of the table.
 */
#include "tavun/ort.hpp"

#include "veltrana-base/system/shared_library.hpp"


#include <cstring>
#include <filesystem>
#include <mutex>

namespace veltrana::neural::tavun::ort {

namespace {

// Mirrors the start of the struct that OrtGetApiBase returns, so the order of these two pointers
// is part of the binary interface.
struct ApiBase {
    const void* (*GetApi)(std::uint32_t version);
    const char* (*GetVersionString)();
};

// Reads the table as an array of pointers, so index counts entries, not bytes: slot 7 lies at byte
// 56 with 8-byte pointers. The bytes are copied because a data pointer has no portable conversion
// to a function pointer; the assertion checks that the sizes match.
template <class F>
F slot(const void* table, std::size_t index) {
    F f;
    const void* const* slots = static_cast<const void* const*>(table);
    static_assert(sizeof(F) == sizeof(void*));
    std::memcpy(&f, &slots[index], sizeof f);
    return f;
}

// The compiler can't check these numbers: a wrong slot would still compile and call another
// function through the wrong signature. A slot added here must exist in the table of api_version.
Api read_table(const void* t) {
    Api a{};
    a.GetErrorMessage = slot<GetErrorMessageFn>(t, 2);
    a.CreateEnv = slot<CreateEnvFn>(t, 3);
    a.CreateSession = slot<CreateSessionFn>(t, 7);
    a.Run = slot<RunFn>(t, 9);
    a.CreateSessionOptions = slot<CreateSessionOptionsFn>(t, 10);
    a.SetSessionGraphOptimizationLevel = slot<SetOptimizationLevelFn>(t, 23);
    a.SetIntraOpNumThreads = slot<SetIntraOpNumThreadsFn>(t, 24);
    a.SessionGetOutputCount = slot<SessionGetCountFn>(t, 31);
    a.SessionGetOutputName = slot<SessionGetNameFn>(t, 37);
    a.CreateTensorWithDataAsOrtValue = slot<CreateTensorWithDataFn>(t, 49);
    a.IsTensor = slot<IsTensorFn>(t, 50);
    a.GetTensorMutableData = slot<GetTensorMutableDataFn>(t, 51);
    a.GetTensorElementType = slot<GetTensorElementTypeFn>(t, 60);
    a.GetDimensionsCount = slot<GetDimensionsCountFn>(t, 61);
    a.GetDimensions = slot<GetDimensionsFn>(t, 62);
    a.GetTensorShapeElementCount = slot<GetElementCountFn>(t, 64);
    a.GetTensorTypeAndShape = slot<GetTensorTypeAndShapeFn>(t, 65);
    a.CreateCpuMemoryInfo = slot<CreateCpuMemoryInfoFn>(t, 69);
    a.AllocatorFree = slot<AllocatorFreeFn>(t, 76);
    a.GetAllocatorWithDefaultOptions = slot<GetDefaultAllocatorFn>(t, 78);
    a.ReleaseEnv = slot<ReleaseFn>(t, 92);
    a.ReleaseStatus = slot<ReleaseFn>(t, 93);
    a.ReleaseMemoryInfo = slot<ReleaseFn>(t, 94);
    a.ReleaseSession = slot<ReleaseFn>(t, 95);
    a.ReleaseValue = slot<ReleaseFn>(t, 96);
    a.ReleaseTensorTypeAndShapeInfo = slot<ReleaseFn>(t, 99);
    a.ReleaseSessionOptions = slot<ReleaseFn>(t, 100);
    a.GetTensorMemoryInfo = slot<GetTensorMemoryInfoFn>(t, 194);
    a.MemoryInfoGetDeviceType = slot<MemoryInfoGetDeviceTypeFn>(t, 225);
    return a;
}

// An empty failure means success; environment tests nothing else.
struct Outcome {
    Api api{};
    Environment environment;
    std::string failure;
};

Outcome open_environment(const std::string& path) {
    Outcome o;
    auto fail = [&](std::string why) {
        o.failure = path + ": " + why;
        // Moves o out, so each use of fail must return at once.
        return std::move(o);
    };
    if (path.empty() || !std::filesystem::path(path).is_absolute()) {
        return fail("the runtime library path must be absolute");
    }
    auto library = base::system::SharedLibrary::open(path.c_str());
    if (!library) return fail(library.error());
    // The library stays loaded for the life of the process.
    auto get_base = reinterpret_cast<const ApiBase* (*)()>(library->symbol("OrtGetApiBase"));
    if (!get_base) return fail("the library has no OrtGetApiBase");
    const ApiBase* base = get_base();
    if (!base || !base->GetApi) return fail("OrtGetApiBase returned nothing");
    // The runtime answers null for a table version it does not support, and the message then names
    // the library's own version if it can.
    const void* table = base->GetApi(api_version);
    if (!table) {
        const char* version = base->GetVersionString ? base->GetVersionString() : nullptr;
        return fail("the library (version " + std::string(version ? version : "unknown") + ") lacks API version " +
                    std::to_string(api_version));
    }
    o.api = read_table(table);
    OrtEnv* env = nullptr;
    // take_error works already, because read_table has filled in the two entries it calls.
    if (OrtStatus* st = o.api.CreateEnv(logging_warning, "veltrana", &env)) return fail(o.api.take_error(st));
    o.environment.env = env;
    return o;
}

}  // namespace

std::string Api::take_error(OrtStatus* status) const {
    if (!status) return {};
    const char* m = GetErrorMessage(status);
    // The message belongs to the status, so it is copied before the release.
    std::string text = m ? m : "unknown error";
    ReleaseStatus(status);
    return text;
}

const Environment* environment(const std::string& library_path, std::string& failure) {
    static std::once_flag once;
    static Outcome* outcome = nullptr;
    std::call_once(once, [&] {
        // Never deleted, so the returned pointers stay valid until the process ends, even while
        // static objects are destroyed.
        outcome = new Outcome(open_environment(library_path));
        // Set only once the Outcome has its final address; inside open_environment it would point
        // into a local object.
        outcome->environment.api = &outcome->api;
    });
    if (!outcome->failure.empty()) {
        failure = outcome->failure;
        return nullptr;
    }
    return &outcome->environment;
}

}  // namespace veltrana::neural::tavun::ort
