<?php
/**
 * The admin side: the slider page with its upload form and list, the upload and delete
 * actions, the messages, and the slider button of the editor.
 *
 * @package Lumarail
 */

defined( 'ABSPATH' ) || exit;

add_action( 'admin_menu', 'lumarail_admin_menu' );
add_action( 'admin_init', 'lumarail_admin_install_pending' );
add_action( 'admin_post_lumarail_upload', 'lumarail_handle_upload' );
add_action( 'admin_post_lumarail_delete', 'lumarail_handle_delete' );
add_action( 'admin_enqueue_scripts', 'lumarail_admin_assets' );
add_action( 'admin_notices', 'lumarail_admin_notices' );
add_filter( 'plugin_action_links_' . plugin_basename( LUMARAIL_FILE ), 'lumarail_action_links' );
add_filter( 'mce_external_plugins', 'lumarail_mce_plugin' );
add_filter( 'mce_buttons', 'lumarail_mce_button' );
add_filter( 'tiny_mce_before_init', 'lumarail_mce_settings' );

/**
 * Address of the slider page.
 *
 * @param array $args Extra query arguments.
 * @return string
 */
function lumarail_admin_page_url( array $args = array() ) {
	return add_query_arg( array_merge( array( 'page' => 'lumarail' ), $args ), admin_url( 'admin.php' ) );
}

/**
 * Adds the slider page to the admin menu.
 *
 * @return void
 */
function lumarail_admin_menu() {
	$hook = add_menu_page(
		__( 'Lumarail sliders', 'lumarail' ),
		__( 'Sliders', 'lumarail' ),
		lumarail_capability(),
		'lumarail',
		'lumarail_render_admin_page',
		LUMARAIL_URL . 'data/icon.png',
		58
	);
	if ( $hook ) {
		add_action( 'load-' . $hook, 'lumarail_load_admin_page' );
	}
}

/**
 * Installs a slider that a freshly uploaded or replaced plugin package brought along.
 *
 * @return void
 */
function lumarail_admin_install_pending() {
	if ( wp_doing_ajax() || ! lumarail_user_can_install() ) {
		return;
	}
	lumarail_install_pending( LUMARAIL_DIR );
}

/**
 * Sends the browser on and ends the request.
 *
 * @param string $url Address.
 * @return void
 */
function lumarail_redirect( $url ) {
	wp_safe_redirect( $url );
	exit;
}

/**
 * Stops a request that lacks the capability.
 *
 * @return void
 */
function lumarail_refuse() {
	wp_die(
		esc_html__( 'Sorry, you are not allowed to manage sliders.', 'lumarail' ),
		esc_html__( 'Not allowed', 'lumarail' ),
		array( 'response' => 403 )
	);
}

/**
 * Handles the upload form: installs the uploaded package as a new slider.
 *
 * @return void
 */
function lumarail_handle_upload() {
	if ( ! lumarail_user_can_install() ) {
		lumarail_refuse();
	}
	check_admin_referer( 'lumarail_upload' );

	// phpcs:ignore WordPress.Security.ValidatedSanitizedInput -- checked field by field below.
	$upload = isset( $_FILES['lumarail_package'] ) && is_array( $_FILES['lumarail_package'] ) ? $_FILES['lumarail_package'] : array();
	$error  = isset( $upload['error'] ) ? (int) $upload['error'] : UPLOAD_ERR_NO_FILE;
	$file   = isset( $upload['tmp_name'] ) ? (string) $upload['tmp_name'] : '';
	if ( UPLOAD_ERR_OK !== $error ) {
		lumarail_add_notice( 'error', lumarail_upload_error_text( $error ) );
	} elseif ( '' === $file || ! is_uploaded_file( $file ) ) {
		lumarail_add_notice( 'error', __( 'No package was uploaded.', 'lumarail' ) );
	} else {
		$id = lumarail_install_zip( $file );
		if ( is_wp_error( $id ) ) {
			lumarail_add_notice( 'error', $id->get_error_message() );
		} else {
			$slider = lumarail_get_slider( $id );
			lumarail_add_notice(
				'success',
				/* translators: 1: slider name, 2: shortcode */
				sprintf( __( 'The slider "%1$s" was installed. Place it in a post with %2$s.', 'lumarail' ), $slider['name'], lumarail_shortcode_text( $id ) )
			);
		}
	}
	lumarail_redirect( lumarail_admin_page_url() );
}

/**
 * Text for a failed upload.
 *
 * @param int $error PHP upload error code.
 * @return string
 */
function lumarail_upload_error_text( $error ) {
	switch ( $error ) {
		case UPLOAD_ERR_INI_SIZE:
		case UPLOAD_ERR_FORM_SIZE:
			/* translators: %s: size such as "8 MB" */
			return sprintf( __( 'The package is larger than the server accepts (%s).', 'lumarail' ), size_format( wp_max_upload_size() ) );
		case UPLOAD_ERR_NO_FILE:
			return __( 'Choose the slider package to upload.', 'lumarail' );
		case UPLOAD_ERR_PARTIAL:
			return __( 'The package arrived only in part; upload it again.', 'lumarail' );
		default:
			return __( 'The server could not store the uploaded package.', 'lumarail' );
	}
}

/**
 * Handles the delete link of one slider.
 *
 * @return void
 */
function lumarail_handle_delete() {
	if ( ! current_user_can( lumarail_capability() ) ) {
		lumarail_refuse();
	}
	$id = isset( $_REQUEST['slider'] ) && is_string( $_REQUEST['slider'] ) ? lumarail_parse_id( wp_unslash( $_REQUEST['slider'] ) ) : 0;
	check_admin_referer( 'lumarail_delete_' . $id );
	lumarail_delete_with_notice( array( $id ) );
	lumarail_redirect( lumarail_admin_page_url() );
}

/**
 * Runs the list's bulk action before the page is shown.
 *
 * @return void
 */
function lumarail_load_admin_page() {
	require_once LUMARAIL_DIR . 'list-table.php';
	$table = lumarail_list_table();
	if ( 'delete' !== $table->current_action() ) {
		return;
	}
	if ( ! current_user_can( lumarail_capability() ) ) {
		lumarail_refuse();
	}
	check_admin_referer( 'bulk-sliders' );
	$ids = isset( $_REQUEST['slider'] ) ? array_map( 'lumarail_parse_id', (array) wp_unslash( $_REQUEST['slider'] ) ) : array();
	lumarail_delete_with_notice( array_filter( $ids ) );
	lumarail_redirect( lumarail_admin_page_url() );
}

/**
 * Deletes sliders and tells the user how it went.
 *
 * @param int[] $ids Slider ids.
 * @return void
 */
function lumarail_delete_with_notice( array $ids ) {
	$deleted = 0;
	foreach ( $ids as $id ) {
		$slider = lumarail_get_slider( $id );
		if ( ! $slider ) {
			continue;
		}
		if ( lumarail_delete_slider( $id ) ) {
			++$deleted;
		} else {
			/* translators: %s: slider name */
			lumarail_add_notice( 'error', sprintf( __( 'The files of the slider "%s" could not be removed.', 'lumarail' ), $slider['name'] ) );
		}
	}
	if ( $deleted ) {
		/* translators: %d: number of sliders */
		lumarail_add_notice( 'success', sprintf( _n( '%d slider deleted.', '%d sliders deleted.', $deleted, 'lumarail' ), $deleted ) );
	}
}

/**
 * The list table of the slider page, made once per request.
 *
 * @return Lumarail_List_Table
 */
function lumarail_list_table() {
	static $table = null;
	if ( null === $table ) {
		require_once LUMARAIL_DIR . 'list-table.php';
		$table = new Lumarail_List_Table();
	}
	return $table;
}

/**
 * Prints the slider page.
 *
 * @return void
 */
function lumarail_render_admin_page() {
	if ( ! current_user_can( lumarail_capability() ) ) {
		lumarail_refuse();
	}
	$table = lumarail_list_table();
	$table->prepare_items();
	?>
	<div class="wrap lumarail-admin">
		<h1 class="wp-heading-inline lumarail-title"><?php esc_html_e( 'Sliders', 'lumarail' ); ?></h1>
		<hr class="wp-header-end">
		<?php if ( lumarail_user_can_install() ) : ?>
			<div class="lumarail-upload" id="lumarail-upload">
				<h2><?php esc_html_e( 'Add a slider', 'lumarail' ); ?></h2>
				<p>
					<?php
					printf(
						/* translators: 1: file name, 2: size such as "8 MB" */
						esc_html__( 'Upload the package that the Lumarail program exports for WordPress (%1$s, at most %2$s).', 'lumarail' ),
						'<code>lumarail.zip</code>', // phpcs:ignore WordPress.Security.EscapeOutput -- fixed markup.
						esc_html( size_format( wp_max_upload_size() ) )
					);
					?>
				</p>
				<form method="post" enctype="multipart/form-data" action="<?php echo esc_url( admin_url( 'admin-post.php' ) ); ?>">
					<input type="hidden" name="action" value="lumarail_upload">
					<?php wp_nonce_field( 'lumarail_upload' ); ?>
					<label class="screen-reader-text" for="lumarail-package"><?php esc_html_e( 'Slider package', 'lumarail' ); ?></label>
					<input type="file" id="lumarail-package" name="lumarail_package" accept=".zip,application/zip" required>
					<?php submit_button( __( 'Install slider', 'lumarail' ), 'primary', 'lumarail-install', false ); ?>
				</form>
			</div>
		<?php endif; ?>
		<form method="post" action="<?php echo esc_url( lumarail_admin_page_url() ); ?>">
			<?php $table->display(); ?>
		</form>
	</div>
	<?php
}

/**
 * Queues the admin style sheet.
 *
 * @return void
 */
function lumarail_admin_assets() {
	wp_enqueue_style( 'lumarail-admin', LUMARAIL_URL . 'data/admin.css', array(), LUMARAIL_VERSION );
}

/**
 * Shows the messages kept for the current user.
 *
 * @return void
 */
function lumarail_admin_notices() {
	foreach ( lumarail_take_notices() as $notice ) {
		printf(
			'<div class="notice notice-%1$s is-dismissible"><p>%2$s</p></div>',
			esc_attr( $notice['type'] ),
			esc_html( $notice['message'] )
		);
	}
}

/**
 * Adds a link to the slider page in the plugin list.
 *
 * @param string[] $links Action links.
 * @return string[]
 */
function lumarail_action_links( $links ) {
	if ( current_user_can( lumarail_capability() ) ) {
		array_unshift( $links, sprintf( '<a href="%s">%s</a>', esc_url( lumarail_admin_page_url() ), esc_html__( 'Sliders', 'lumarail' ) ) );
	}
	return $links;
}

/**
 * Registers the editor plugin that adds the slider button.
 *
 * @param array $plugins Editor plugins by name.
 * @return array
 */
function lumarail_mce_plugin( $plugins ) {
	if ( current_user_can( 'edit_posts' ) ) {
		$plugins['lumarail'] = add_query_arg( 'ver', LUMARAIL_VERSION, LUMARAIL_URL . 'data/tinymce_plugin.js' );
	}
	return $plugins;
}

/**
 * Puts the slider button on the editor's first toolbar.
 *
 * @param string[] $buttons Button names.
 * @return string[]
 */
function lumarail_mce_button( $buttons ) {
	if ( current_user_can( 'edit_posts' ) ) {
		$buttons[] = 'lumarail';
	}
	return $buttons;
}

/**
 * Hands the list of sliders and the button's texts to the editor. The editor settings take
 * values that start with "[" or "{" as script literals, so they are JSON encoded with every
 * character that could end a script block escaped.
 *
 * @param array $init Editor settings.
 * @return array
 */
function lumarail_mce_settings( $init ) {
	if ( ! current_user_can( 'edit_posts' ) ) {
		return $init;
	}
	$flags   = JSON_HEX_TAG | JSON_HEX_AMP | JSON_HEX_APOS | JSON_HEX_QUOT;
	$sliders = array();
	foreach ( lumarail_get_sliders() as $slider ) {
		$sliders[] = array(
			'id'   => $slider['id'],
			'name' => $slider['name'],
		);
	}
	$init['lumarail_sliders'] = wp_json_encode( $sliders, $flags );
	$init['lumarail_texts']   = wp_json_encode(
		array(
			'button' => __( 'Insert a slider', 'lumarail' ),
			'none'   => __( 'No sliders installed yet', 'lumarail' ),
		),
		$flags
	);
	return $init;
}
