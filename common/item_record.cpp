// item_record
