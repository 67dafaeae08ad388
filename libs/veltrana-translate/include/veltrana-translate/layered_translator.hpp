#pragma once
// The engine's learning-language translator: the user's personal entries
// over the shipped glossary.

#include "veltrana-translate/glossary.hpp"
#include "veltrana-translate/personal_glossary.hpp"

namespace veltrana::translate {

class LayeredTranslator final : public core::engine::Translator {
public:
    LayeredTranslator(Glossary glossary, PersonalGlossary personal)
        : glossary_(std::move(glossary)), personal_(std::move(personal)) {}

    // The personal entry first, then the glossary's.
    std::optional<Translation> lookup(std::string_view word) const override;
    void set_personal(std::string_view word, Translation translation) { personal_.set(word, std::move(translation)); }
    // A failure is logged and dropped; the entries stay in memory.
    void save_personal();

    std::optional<Language> language() const override { return glossary_.glossary_language(); }
    void set_personal_entries(std::string_view key, Translation senses) override {
        set_personal(key, std::move(senses));
    }
    bool save_personal_entries() override;
    bool unsaved() const override { return personal_.path() && personal_.dirty(); }

    const Glossary& glossary() const { return glossary_; }
    const PersonalGlossary& personal() const { return personal_; }

private:
    Glossary glossary_;
    PersonalGlossary personal_;
};

}  // namespace veltrana::translate
