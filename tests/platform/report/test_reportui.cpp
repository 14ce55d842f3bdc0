// The preview and designer windows (added with the windows).
