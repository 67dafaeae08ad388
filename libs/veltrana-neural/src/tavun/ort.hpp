#pragma once
// The few entries of ONNX Runtime's C function table that the choice model
// uses, by their slot in the table, and the process-wide environment. The
// library ships no header; it is opened at run time by absolute path only,
// so a library planted beside the program or in the working folder is never
// picked up.

#include <cstddef>
#include <cstdint>
#include <string>

namespace veltrana::neural::tavun::ort {

struct OrtStatus;
struct OrtEnv;
struct OrtSession;
struct OrtSessionOptions;
struct OrtValue;
struct OrtMemoryInfo;
struct OrtTensorTypeAndShapeInfo;
struct OrtAllocator;
struct OrtRunOptions;

// The table version asked for: the lowest that has every entry used here.
inline constexpr std::uint32_t api_version = 14;

inline constexpr int element_float = 1;
inline constexpr int element_int64 = 7;
inline constexpr int element_bool = 9;
inline constexpr int logging_warning = 2;
inline constexpr int arena_allocator = 1;
inline constexpr int mem_type_default = 0;
inline constexpr int device_cpu = 0;

extern "C" {
using GetErrorMessageFn = const char* (*)(const OrtStatus*);
using CreateEnvFn = OrtStatus* (*)(int, const char*, OrtEnv**);
using CreateSessionFn = OrtStatus* (*)(const OrtEnv*, const char*, const OrtSessionOptions*, OrtSession**);
using RunFn = OrtStatus* (*)(OrtSession*, const OrtRunOptions*, const char* const*, const OrtValue* const*, std::size_t,
                             const char* const*, std::size_t, OrtValue**);
using CreateSessionOptionsFn = OrtStatus* (*)(OrtSessionOptions**);
using SetOptimizationLevelFn = OrtStatus* (*)(OrtSessionOptions*, int);
using SetIntraOpNumThreadsFn = OrtStatus* (*)(OrtSessionOptions*, int);
using SessionGetCountFn = OrtStatus* (*)(const OrtSession*, std::size_t*);
using SessionGetNameFn = OrtStatus* (*)(const OrtSession*, std::size_t, OrtAllocator*, char**);
using CreateTensorWithDataFn = OrtStatus* (*)(const OrtMemoryInfo*, void*, std::size_t, const std::int64_t*,
                                              std::size_t, int, OrtValue**);
using IsTensorFn = OrtStatus* (*)(const OrtValue*, int*);
using GetTensorMutableDataFn = OrtStatus* (*)(OrtValue*, void**);
using GetTensorElementTypeFn = OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, int*);
using GetDimensionsCountFn = OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, std::size_t*);
using GetDimensionsFn = OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, std::int64_t*, std::size_t);
using GetElementCountFn = OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, std::size_t*);
using GetTensorTypeAndShapeFn = OrtStatus* (*)(const OrtValue*, OrtTensorTypeAndShapeInfo**);
using CreateCpuMemoryInfoFn = OrtStatus* (*)(int, int, OrtMemoryInfo**);
using AllocatorFreeFn = OrtStatus* (*)(OrtAllocator*, void*);
using GetDefaultAllocatorFn = OrtStatus* (*)(OrtAllocator**);
using GetTensorMemoryInfoFn = OrtStatus* (*)(const OrtValue*, const OrtMemoryInfo**);
using MemoryInfoGetDeviceTypeFn = void (*)(const OrtMemoryInfo*, int*);
using ReleaseFn = void (*)(void*);
}

// The entries, read from the table by slot.
struct Api {
    GetErrorMessageFn GetErrorMessage;
    CreateEnvFn CreateEnv;
    CreateSessionFn CreateSession;
    RunFn Run;
    CreateSessionOptionsFn CreateSessionOptions;
    SetOptimizationLevelFn SetSessionGraphOptimizationLevel;
    SetIntraOpNumThreadsFn SetIntraOpNumThreads;
    SessionGetCountFn SessionGetOutputCount;
    SessionGetNameFn SessionGetOutputName;
    CreateTensorWithDataFn CreateTensorWithDataAsOrtValue;
    IsTensorFn IsTensor;
    GetTensorMutableDataFn GetTensorMutableData;
    GetTensorElementTypeFn GetTensorElementType;
    GetDimensionsCountFn GetDimensionsCount;
    GetDimensionsFn GetDimensions;
    GetElementCountFn GetTensorShapeElementCount;
    GetTensorTypeAndShapeFn GetTensorTypeAndShape;
    CreateCpuMemoryInfoFn CreateCpuMemoryInfo;
    AllocatorFreeFn AllocatorFree;
    GetDefaultAllocatorFn GetAllocatorWithDefaultOptions;
    GetTensorMemoryInfoFn GetTensorMemoryInfo;
    MemoryInfoGetDeviceTypeFn MemoryInfoGetDeviceType;
    ReleaseFn ReleaseEnv;
    ReleaseFn ReleaseStatus;
    ReleaseFn ReleaseMemoryInfo;
    ReleaseFn ReleaseSession;
    ReleaseFn ReleaseValue;
    ReleaseFn ReleaseTensorTypeAndShapeInfo;
    ReleaseFn ReleaseSessionOptions;

    // The status's message, the status released; empty for success.
    std::string take_error(OrtStatus* status) const;
};

struct Environment {
    const Api* api = nullptr;
    OrtEnv* env = nullptr;
};

// The process's environment: the first call opens the library at
// `library_path` and builds the environment; every later call gets the
// same outcome, a failure included ("<path>: <message>"), whatever path it
// passes.
const Environment* environment(const std::string& library_path, std::string& failure);

}  // namespace veltrana::neural::tavun::ort
