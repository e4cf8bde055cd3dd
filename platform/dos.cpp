// dos
