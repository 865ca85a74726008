#include "downloading/couldmusic.h"
#include "downloading/failures.h"

void couldmusic::get_radio(const std::string &radio_id_text)
{
    throw reply_field_error("radio " + radio_id_text + ": not read yet");
}

void couldmusic::get_program(const std::string &program_id_text)
{
    throw reply_field_error("program " + program_id_text + ": not read yet");
}
