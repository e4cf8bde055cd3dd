// file_copy
