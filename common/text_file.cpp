// text_file
