/*
 * Moves a settings Message into the toolkit's message and reads it back by the same type.
 */
#include "settings/message.hpp"

namespace veltrana::settings {

tessaline::ui::Message to_ui(Message message) { return tessaline::ui::Message::of(std::move(message)); }

const Message* from_ui(const tessaline::ui::Message& message) { return message.get<Message>(); }

}  // namespace veltrana::settings
