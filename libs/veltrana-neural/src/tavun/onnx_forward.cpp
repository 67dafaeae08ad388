/*
 * Opens the choice model's graph through ONNX Runtime's C function table and runs forward passes
 * on it. open_session yields an object only once the session exists and its output names are
 * known. Both logits methods go through run, which wraps local buffers as tensors, executes under
 * the mutex and copies one named output into its own floats. A status returned by the runtime
 * becomes an error for that call alone, while an exception in the locked part also blocks later
 * passes.
 */
#include "tavun/onnx_forward.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <system_error>

namespace veltrana::neural::tavun {

namespace {

ModelError runtime(std::string message) { return ModelError::runtime(std::move(message)); }

}  // namespace

base::Result<std::unique_ptr<ChoiceForward>, ModelError> ChoiceForward::open_session(
    const std::filesystem::path& folder, const std::string& runtime_library, unsigned intra_threads) {
    std::string failure;
    const ort::Environment* env = ort::environment(runtime_library, failure);
    if (!env) return base::err(runtime(failure));
    const ort::Api& api = *env->api;
    ort::OrtSessionOptions* options = nullptr;
    if (auto e = api.take_error(api.CreateSessionOptions(&options)); !e.empty()) return base::err(runtime(e));
    // Built only after the options exist, so each return from here on releases them, the
    // successful one included; the session does not need them once it is created.
    struct OptionsGuard {
        const ort::Api& api;
        ort::OrtSessionOptions* options;
        ~OptionsGuard() { api.ReleaseSessionOptions(options); }
    } guard{api, options};
    if (auto e = api.take_error(api.SetSessionGraphOptimizationLevel(options, 3)); !e.empty()) {
        return base::err(runtime(e));
    }
    if (auto e = api.take_error(api.SetIntraOpNumThreads(options, static_cast<int>(intra_threads))); !e.empty()) {
        return base::err(runtime(e));
    }
    const std::filesystem::path graph = folder / graph_file;
    // The error_code forms keep file system failures from throwing; a failed lookup and a missing
    // file end in the same message.
    std::error_code ec;
    (void)std::filesystem::status(graph, ec);
    if (ec || !std::filesystem::exists(graph, ec)) {
        return base::err(runtime("File at `" + graph.string() + "` does not exist"));
    }
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<ChoiceForward> f(new ChoiceForward());
    // Set before the session is created, because the destructor releases the session through api_
    // if a later step fails.
    f->api_ = &api;
    if (auto e = api.take_error(api.CreateSession(env->env, graph.c_str(), options, &f->session_)); !e.empty()) {
        return base::err(runtime(e));
    }
    std::size_t outputs = 0;
    if (auto e = api.take_error(api.SessionGetOutputCount(f->session_, &outputs)); !e.empty()) {
        return base::err(runtime(e));
    }
    ort::OrtAllocator* allocator = nullptr;
    if (auto e = api.take_error(api.GetAllocatorWithDefaultOptions(&allocator)); !e.empty()) {
        return base::err(runtime(e));
    }
    for (std::size_t i = 0; i < outputs; ++i) {
        char* name = nullptr;
        if (auto e = api.take_error(api.SessionGetOutputName(f->session_, i, allocator, &name)); !e.empty()) {
            return base::err(runtime(e));
        }
        // The runtime allocates the name, so it is copied first and then given back to the same
        // allocator. The status of the free goes through take_error only to be released.
        f->output_names_.emplace_back(name);
        (void)api.take_error(api.AllocatorFree(allocator, name));
    }
    return f;
}

ChoiceForward::~ChoiceForward() {
    // session_ is still null when creating it failed.
    if (session_) api_->ReleaseSession(session_);
}

bool ChoiceForward::poisoned() const {
    // run holds this mutex for a whole pass, so this call can wait until a running pass ends.
    std::lock_guard lock(mutex_);
    return poisoned_;
}

// Runs one pass and returns the output called wanted. The tensors point into ints and marker_mask
// without copying, so those buffers must outlive them: they are declared before release, and
// locals are destroyed in reverse order.
base::Result<ChoiceForward::Output, ModelError> ChoiceForward::run(const ChoiceInputs& in, std::string_view wanted) {
    const ort::Api& api = *api_;
    auto widen = [](std::span<const std::uint32_t> v) { return std::vector<std::int64_t>(v.begin(), v.end()); };
    const std::vector<std::uint32_t> slots = slot_positions(in.unit_ids);
    // The ids are 32-bit, but these inputs are passed as int64. The second array is the attention
    // mask, all ones because the single row has no padding.
    std::array<std::vector<std::int64_t>, 5> ints = {widen(in.input_ids),
                                                     std::vector<std::int64_t>(in.input_ids.size(), 1),
                                                     widen(in.unit_ids), widen(in.markers), widen(slots)};
    // One byte per element, all true.
    std::vector<std::uint8_t> marker_mask(in.markers.size(), 1);

    ort::OrtMemoryInfo* memory = nullptr;
    if (auto e = api.take_error(api.CreateCpuMemoryInfo(ort::arena_allocator, ort::mem_type_default, &memory));
        !e.empty()) {
        return base::err(runtime(e));
    }
    // Null until made, so Release can walk the whole array even when building stops halfway.
    std::array<ort::OrtValue*, 6> values{};
    std::vector<ort::OrtValue*> outputs;
    struct Release {
        const ort::Api& api;
        ort::OrtMemoryInfo* memory;
        std::array<ort::OrtValue*, 6>& values;
        std::vector<ort::OrtValue*>& outputs;
        ~Release() {
            for (auto* v : values) api.ReleaseValue(v);
            for (auto* v : outputs) api.ReleaseValue(v);
            api.ReleaseMemoryInfo(memory);
        }
    } release{api, memory, values, outputs};

    auto make = [&](void* data, std::size_t bytes, std::size_t n, int type, ort::OrtValue** out) -> std::string {
        // The batch always holds one row, so each input has the shape {1, n}.
        const std::array<std::int64_t, 2> shape = {1, static_cast<std::int64_t>(n)};
        // A zero-length input still needs a valid buffer address.
        static std::int64_t empty = 0;
        return api.take_error(
            api.CreateTensorWithDataAsOrtValue(memory, data ? data : &empty, bytes, shape.data(), 2, type, out));
    };
    // bytes and count differ by element type: 12 ids take 96 bytes as int64, while 12 mask entries
    // take 12 bytes.
    struct Input {
        void* data;
        std::size_t bytes;
        std::size_t count;
        int type;
    };
    // In the graph's order: input_ids, attention_mask, unit_ids, marker_pos, marker_mask, slot_pos.
    const std::array<Input, 6> table = {
        Input{ints[0].data(), ints[0].size() * 8, ints[0].size(), ort::element_int64},
        Input{ints[1].data(), ints[1].size() * 8, ints[1].size(), ort::element_int64},
        Input{ints[2].data(), ints[2].size() * 8, ints[2].size(), ort::element_int64},
        Input{ints[3].data(), ints[3].size() * 8, ints[3].size(), ort::element_int64},
        Input{marker_mask.data(), marker_mask.size(), marker_mask.size(), ort::element_bool},
        Input{ints[4].data(), ints[4].size() * 8, ints[4].size(), ort::element_int64},
    };
    std::string e;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (e = make(table[i].data, table[i].bytes, table[i].count, table[i].type, &values[i]); !e.empty()) {
            return base::err(runtime(e));
        }
    }
    static constexpr std::array<const char*, 6> input_names = {"input_ids", "attention_mask", "unit_ids",
                                                               "marker_pos", "marker_mask", "slot_pos"};
    // These pointers refer to strings in output_names_, which does not change after open_session,
    // so reading them needs no lock.
    std::vector<const char*> output_names;
    for (const auto& n : output_names_) output_names.push_back(n.c_str());
    // A null entry asks the runtime to allocate that output. Each output of the graph is
    // requested, not just the wanted one, and Release frees them through its reference to this
    // vector.
    outputs.assign(output_names.size(), nullptr);

    // Taken only now, so concurrent callers can prepare their tensors in parallel. It is held
    // through the copy below and, being declared after release, is dropped before the tensors are
    // freed.
    std::unique_lock lock(mutex_);
    if (poisoned_) return base::err(ModelError::corrupt("ONNX session poisoned"));
    try {
        if (e = api.take_error(api.Run(session_, nullptr, input_names.data(), values.data(), values.size(),
                                       output_names.data(), output_names.size(), outputs.data()));
            !e.empty()) {
            return base::err(runtime(e));
        }
        ort::OrtValue* found = nullptr;
        for (std::size_t i = 0; i < output_names_.size(); ++i) {
            if (output_names_[i] == wanted) found = outputs[i];
        }
        if (!found) return base::err(runtime("the graph has no output " + std::string(wanted)));
        // The checks go from the general to the specific: tensor, CPU memory, float elements,
        // known shape. Each must pass before the data pointer may be read as count floats.
        int is_tensor = 0;
        if (e = api.take_error(api.IsTensor(found, &is_tensor)); !e.empty()) return base::err(runtime(e));
        if (!is_tensor) return base::err(runtime("output " + std::string(wanted) + " is not a tensor"));
        const ort::OrtMemoryInfo* where = nullptr;
        if (e = api.take_error(api.GetTensorMemoryInfo(found, &where)); !e.empty()) return base::err(runtime(e));
        // Starts at a value that is not the CPU, so a device type left unset is refused.
        int device = -1;
        api.MemoryInfoGetDeviceType(where, &device);
        if (device != ort::device_cpu) return base::err(runtime("output " + std::string(wanted) + " is not in CPU memory"));
        ort::OrtTensorTypeAndShapeInfo* info = nullptr;
        if (e = api.take_error(api.GetTensorTypeAndShape(found, &info)); !e.empty()) return base::err(runtime(e));
        // info is a separate object that must be released, unlike where, which belongs to the
        // output value.
        struct InfoGuard {
            const ort::Api& api;
            ort::OrtTensorTypeAndShapeInfo* info;
            ~InfoGuard() { api.ReleaseTensorTypeAndShapeInfo(info); }
        } info_guard{api, info};
        int type = 0;
        std::size_t rank = 0, count = 0;
        if (e = api.take_error(api.GetTensorElementType(info, &type)); !e.empty()) return base::err(runtime(e));
        if (type != ort::element_float) return base::err(runtime("output " + std::string(wanted) + " is not float"));
        if (e = api.take_error(api.GetDimensionsCount(info, &rank)); !e.empty()) return base::err(runtime(e));
        Output out;
        // GetDimensions writes rank entries into this buffer, so it has to be sized first.
        out.shape.resize(rank);
        if (e = api.take_error(api.GetDimensions(info, out.shape.data(), rank)); !e.empty()) return base::err(runtime(e));
        if (e = api.take_error(api.GetTensorShapeElementCount(info, &count)); !e.empty()) return base::err(runtime(e));
        // An unknown dimension reads as the largest count.
        if (count == static_cast<std::size_t>(-1)) {
            return base::err(runtime("output " + std::string(wanted) + " has an unknown shape"));
        }
        void* data = nullptr;
        if (e = api.take_error(api.GetTensorMutableData(found, &data)); !e.empty()) return base::err(runtime(e));
        if (count > 0 && !data) return base::err(runtime("output " + std::string(wanted) + " has no data"));
        const float* f = static_cast<const float*>(data);
        // Copied because Release frees the output tensor when run returns. An empty output may
        // have a null pointer, and then the range is empty.
        out.data.assign(f, f + count);
        return out;
    } catch (const std::exception& ex) {
        // The catch lies within the lock's scope, so the flag is written under the mutex that
        // poisoned() and the check above use.
        poisoned_ = true;
        return base::err(runtime(std::string("forward pass failed: ") + ex.what()));
    }
}

base::Result<std::vector<float>, ModelError> ChoiceForward::logits(const ChoiceInputs& inputs) {
    auto out = run(inputs, "logits");
    if (!out) return base::err(std::move(out).error());
    // The shape is dropped; callers get the values as one flat list.
    return std::move(out->data);
}

// Cuts the flat output into rows as long as its last dimension, merging the leading ones: shape
// {1, 4, 50} has 200 values and gives 4 rows of 50.
base::Result<std::vector<std::vector<float>>, ModelError> ChoiceForward::char_logits(const ChoiceInputs& inputs) {
    auto out = run(inputs, "char_logits");
    if (!out) return base::err(std::move(out).error());
    // Falls back to 1 for a scalar or a last dimension that is not positive, since a step of 0
    // would keep the loop below from ever advancing.
    std::size_t d = out->shape.empty() || out->shape.back() <= 0 ? 1 : static_cast<std::size_t>(out->shape.back());
    std::vector<std::vector<float>> rows;
    for (std::size_t at = 0; at < out->data.size(); at += d) {
        const std::size_t end = std::min(out->data.size(), at + d);
        rows.emplace_back(out->data.begin() + static_cast<std::ptrdiff_t>(at),
                          out->data.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return rows;
}

}  // namespace veltrana::neural::tavun
