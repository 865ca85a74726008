#include "downloading/couldmusic.h"
#include "downloading/disk/path_safe_name.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/service/radio_reply.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"

#include <utility>

void couldmusic::get_radio(const std::string &radio_id_text)
{
    const std::string looked_up = "radio " + radio_id_text;
    song_list_map programs;
    std::optional<radio_heading> radio;
    std::int64_t listed = 0;
    // Page after page while the service says more follow: a long radio is thousands of programs.
    for (bool more = true; more;) {
        const boost::json::value page =
            ask_music_service(radio_programs_query(radio_id_text, listed));
        try {
            check_known(page, "radio");
            const radio_page read = read_radio_page(page);
            for (const boost::json::value &program : read.programs) {
                ++listed;
                if (!radio)
                    radio = read_program_radio(program);
                program_entry entry = read_program(program, listed);
                programs.store(std::move(entry.name), std::move(entry.key),
                               std::move(entry.details));
            }
            // An empty page ends the radio whatever it says, so that no reply asks on and on.
            more = read.more && !read.programs.empty() && (!read.count || listed < *read.count);
        } catch (const std::exception &failure) {
            show_invalid_id(looked_up, failure);
            return;
        }
    }

    // A radio without programs is named by its own reply.
    if (!radio) {
        const boost::json::value reply = ask_music_service(radio_query(radio_id_text));
        try {
            check_known(reply, "radio");
            radio = read_radio(reply);
        } catch (const std::exception &failure) {
            show_invalid_id(looked_up, failure);
            return;
        }
    }
    song_name.set(radio->dj + " 的电台《" + radio->name + "》");
    save_path /= path_of_utf8(path_safe_name(radio->dj + " - " + radio->name));
    current_run().list = run_list{radio->name, "radio=" + radio_id_text, {}};
    song_list = std::move(programs);
}

void couldmusic::get_program(const std::string &program_id_text)
{
    const boost::json::value reply = ask_music_service(program_query(program_id_text));
    try {
        check_known(reply, "program");
        const boost::json::value &program = program_of_detail(reply);
        const radio_heading radio = read_program_radio(program);
        // Alone, it has no place in its radio's order: without a serial it is named alone.
        program_entry entry = read_program(program, std::nullopt);
        song_name.set(radio.dj + " 的电台《" + radio.name + "》");
        save_path /= path_of_utf8(path_safe_name(radio.dj + " - " + radio.name));
        // No list: one program's would replace its radio's whole one.
        song_list.store(std::move(entry.name), std::move(entry.key), std::move(entry.details));
    } catch (const std::exception &failure) {
        show_invalid_id("program " + program_id_text, failure);
    }
}
