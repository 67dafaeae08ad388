#include "veltrana-base/system/shared_library.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using veltrana::base::system::bind_library;
using veltrana::base::system::SharedLibrary;

namespace {

using Strlen = std::size_t (*)(const char*);

TEST(SharedLibrary, FunctionsOfAnOpenedLibraryAreCallable) {
    auto library = SharedLibrary::open("libc.so.6");
    ASSERT_TRUE(library) << library.error();
    EXPECT_EQ(library->name(), "libc.so.6");
    std::string missing;
    const Strlen length = library->function<Strlen>("strlen", missing);
    ASSERT_NE(length, nullptr);
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(length("veltrana"), 8u);
}

TEST(SharedLibrary, TheFirstAbsentFunctionIsNamed) {
    auto library = SharedLibrary::open("libc.so.6");
    ASSERT_TRUE(library) << library.error();
    std::string missing;
    EXPECT_EQ(library->function<Strlen>("no_such_function_here", missing), nullptr);
    EXPECT_EQ(library->function<Strlen>("another_absent_one", missing), nullptr);
    EXPECT_NE(library->function<Strlen>("strlen", missing), nullptr);
    EXPECT_EQ(missing, "no_such_function_here");
}

TEST(SharedLibrary, TheProgramsLinkedSymbolsAreFoundWithoutOpeningALibrary) {
    const auto length = reinterpret_cast<Strlen>(SharedLibrary::linked_symbol("strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("linked"), 6u);
    EXPECT_EQ(SharedLibrary::linked_symbol("no_such_function_here"), nullptr);
}

TEST(SharedLibrary, AnAbsentLibraryIsRefusedWithTheLoadersWords) {
    auto library = SharedLibrary::open("libveltrana-absent.so.9");
    ASSERT_FALSE(library);
    EXPECT_NE(library.error().find("libveltrana-absent.so.9"), std::string::npos) << library.error();
}

struct LibcApi {
    Strlen length = nullptr;
    Strlen other = nullptr;
};

TEST(SharedLibrary, BindingATableSaysWhichLibraryOrFunctionFailed) {
    struct Case {
        const char* soname;
        const char* second;
        const char* failure;  // empty: bound
    };
    const Case cases[] = {
        {"libc.so.6", "strlen", ""},
        {"libc.so.6", "no_such_function_here", "the C library libc.so.6 lacks no_such_function_here"},
        {"libveltrana-absent.so.9", "strlen", "the C library cannot be loaded: "},
    };
    for (const Case& c : cases) {
        const auto bound = bind_library<LibcApi>(c.soname, "the C library",
                                                 [&](const SharedLibrary& library, LibcApi& api, std::string& missing) {
                                                     api.length = library.function<Strlen>("strlen", missing);
                                                     api.other = library.function<Strlen>(c.second, missing);
                                                 });
        if (*c.failure == '\0') {
            ASSERT_TRUE(bound.api) << bound.failure;
            EXPECT_EQ(bound.api->other("abc"), 3u);
            EXPECT_TRUE(bound.failure.empty());
        } else {
            EXPECT_FALSE(bound.api) << c.soname << " " << c.second;
            EXPECT_TRUE(bound.failure.starts_with(c.failure)) << bound.failure;
        }
    }
}

}  // namespace
